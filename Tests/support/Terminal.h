#pragma once
// Runs a program with some of its standard streams on a pseudo-terminal, for behaviour that
// depends on a terminal (a prompt, a progress display). Echo and output processing are off,
// so what the test reads is exactly the bytes the program wrote. Header-only.

#include "ChildProcess.h"

#include <chrono>
#include <pty.h>
#include <termios.h>

namespace sorv::test {

struct TerminalStreams {
    bool input = true;  // standard input on the terminal (else a pipe fed with `input`)
    bool output = true; // standard output on the terminal (else a pipe)
    bool error = true;  // standard error on the terminal (else a pipe)
};

struct TerminalResult {
    int status = -1;
    std::string terminal; // everything written to the terminal
    std::string out;      // standard output, when it was a pipe
    std::string err;      // standard error, when it was a pipe
};

/// Runs `program`; `input` is typed on the terminal (or fed to the pipe). "\x04" at the start
/// of a line is end of input on a terminal. With `waitFor`, nothing is typed until the
/// terminal shows that text (as a user waits for a prompt); the result's status is -1 when it
/// never appears within ten seconds.
inline TerminalResult runInTerminal(const std::string& program, const std::vector<std::string>& args,
                                    const std::vector<std::string>& env, const std::string& input,
                                    TerminalStreams streams = {}, const std::string& waitFor = {}) {
    termios tio{};
    cfmakeraw(&tio);
    tio.c_lflag |= ICANON | ISIG; // lines and end of input, as a user types them
    tio.c_iflag |= ICRNL;
    tio.c_cc[VEOF] = 4;
    tio.c_cc[VMIN] = 1;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, &tio, nullptr) != 0) throw std::runtime_error("openpty failed");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (!streams.input && pipe2(in, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    if (!streams.output && pipe2(out, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    if (!streams.error && pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, streams.input ? slave : in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, streams.output ? slave : out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, streams.error ? slave : err[1], 2);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = ChildProcess::mergedEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(slave);
    for (int fd : {in[0], out[1], err[1]})
        if (fd >= 0) ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    signal(SIGPIPE, SIG_IGN);

    TerminalResult result;
    bool promptSeen = waitFor.empty();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!promptSeen && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        result.terminal.append(buf, static_cast<size_t>(n));
        promptSeen = result.terminal.find(waitFor) != std::string::npos;
    }
    if (!promptSeen) {
        ::kill(pid, SIGKILL);
    }
    const int feed = streams.input ? master : in[1];
    size_t off = 0;
    while (off < input.size()) {
        const ssize_t n = ::write(feed, input.data() + off, input.size() - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
    }
    if (!streams.input) ::close(in[1]);

    struct Source {
        int fd;
        std::string* sink;
    };
    std::vector<Source> sources{{master, &result.terminal}};
    if (!streams.output) sources.push_back({out[0], &result.out});
    if (!streams.error) sources.push_back({err[0], &result.err});
    while (!sources.empty()) {
        std::vector<pollfd> fds;
        for (const auto& s : sources)
            fds.push_back({s.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 10000) <= 0) break;
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(sources[i].fd, buf, sizeof buf);
            if (n > 0) {
                sources[i].sink->append(buf, static_cast<size_t>(n));
            } else {
                ::close(sources[i].fd); // a terminal gives EIO once the program has gone
                sources.erase(sources.begin() + static_cast<long>(i));
            }
        }
    }
    for (const auto& s : sources)
        ::close(s.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = !promptSeen ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace sorv::test
