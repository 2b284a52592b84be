#pragma once
// Runs a check in a child process inside a user namespace of its own (and, when asked, a
// mount namespace), whose inotify limits the check chooses: the machine's limits and mounts
// stay as they are. Header-only, so the app's tests share it with the core's.
//
// The child's first failed check comes back as text (empty: all held); nullopt when the
// system gives no user namespace, so the caller can skip.

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorv::test {

#define CHECK_OR_SAY(cond)                                                                                   \
    if (!(cond)) return std::string("line ") + std::to_string(__LINE__) + ": " #cond

enum class Isolate { limitsOnly, withMounts };

inline std::optional<std::string> inOwnUserNamespace(int watches, int instances,
                                                     const std::function<std::string()>& body,
                                                     Isolate isolate = Isolate::limitsOnly) {
    int out[2];
    if (::pipe(out) != 0) return std::string("no pipe");
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        auto say = [&](const std::string& text) {
            [[maybe_unused]] auto n = ::write(out[1], text.data(), text.size());
            ::_exit(0);
        };
        auto put = [](const std::string& file, const std::string& text) {
            std::ofstream f(file);
            f << text;
            f.flush();
            return bool(f);
        };
        int flags = CLONE_NEWUSER | (isolate == Isolate::withMounts ? CLONE_NEWNS : 0);
        if (::unshare(flags) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            !put("/proc/sys/user/max_inotify_watches", std::to_string(watches)) ||
            !put("/proc/sys/user/max_inotify_instances", std::to_string(instances)))
            say("SKIP");
        if (isolate == Isolate::withMounts &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            say("SKIP");
        say(body());
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (text == "SKIP") return std::nullopt;
    if (!WIFEXITED(status)) return "the child ended abnormally: " + text;
    return text;
}

} // namespace sorv::test
