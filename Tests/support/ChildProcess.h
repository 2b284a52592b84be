#pragma once
// A second process that a test talks to while it runs: its standard input and output are
// pipes, so the test can wait for a line ("claimed"), tell it to go on by closing its input,
// or kill it. Standard error is inherited. Header-only so test programs can share it.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sorv::test {

class ChildProcess {
  public:
    /// Starts `program` with `args`; `env` entries ("NAME=value") replace or add variables.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> argStore{program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = mergedEnvironment(env);
        std::vector<char*> envp;
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (rc != 0) {
            closeInput();
            ::close(m_out);
            m_pid = -1;
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
        }
        signal(SIGPIPE, SIG_IGN);
    }

    ~ChildProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        closeInput();
        if (m_out >= 0) ::close(m_out);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The next line of the child's standard output, without its line end; empty when the
    /// output ends or nothing arrives within the time limit.
    std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_out < 0) return {};
            pollfd p{m_out, POLLIN, 0};
            const int n = poll(&p, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {};
            char buf[4096];
            const ssize_t r = ::read(m_out, buf, sizeof buf);
            if (r <= 0) {
                ::close(m_out);
                m_out = -1;
                std::string rest = std::move(m_buffer);
                m_buffer.clear();
                return rest;
            }
            m_buffer.append(buf, static_cast<size_t>(r));
        }
    }

    void writeInput(const std::string& text) {
        if (m_in >= 0 && ::write(m_in, text.data(), text.size()) < 0) {
        }
    }

    /// Closes the child's standard input (helpers take this as "let go").
    void closeInput() {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
    }

    void kill(int signal = SIGKILL) {
        if (m_pid > 0) ::kill(m_pid, signal);
    }

    /// Waits for the child; its exit status, or 128 + the signal that ended it.
    int wait() {
        if (m_pid <= 0) return m_status;
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

    pid_t pid() const { return m_pid; }

    static std::vector<std::string> mergedEnvironment(const std::vector<std::string>& env) {
        std::vector<std::string> out;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool overridden = false;
            for (const auto& x : env)
                if (x.substr(0, x.find('=')) == name) overridden = true;
            if (!overridden) out.push_back(entry);
        }
        out.insert(out.end(), env.begin(), env.end());
        return out;
    }

  private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = -1;
    std::string m_buffer;
};

} // namespace sorv::test
