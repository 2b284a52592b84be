/*
 * Supports the tests with scoped resources, small file helpers and a way to run real programs and
 * capture what they print. The scoped classes take their resource in the constructor and give it
 * back in the destructor, so a test that leaves early still cleans up. Running a program is one
 * blocking call that feeds standard input, collects both outputs and reaps the child. The loop
 * mount builds on the rest: its image and mount point lie in a temporary folder, and the system
 * tools that format, attach, mount and unmount it run through that same call.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorv::test {

TempDir::TempDir(const std::string& base) {
    std::string root = base;
    if (root.empty()) {
        // An empty TMPDIR counts as unset; otherwise the folder would be made directly under "/".
        const char* t = std::getenv("TMPDIR");
        root = (t && *t) ? t : "/tmp";
    }
    std::string tmpl = root + "/sorv-test-XXXXXX";
    // mkdtemp overwrites the six X's in place, so afterwards `tmpl` holds the real path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    m_path = tmpl;
}

TempDir::~TempDir() {
    removeTree(m_path);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // gave. If there was none, `m_old` stays empty and the destructor unsets the variable instead
    // of leaving it blank.
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    if (value)
        setenv(m_name.c_str(), value->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

// Creates each prefix in turn: "/a/b" gives "/a", then "/a/b". mkdir's result is ignored because a
// prefix that already exists is normal.
void makeDirs(const std::string& path) {
    std::string cur;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i + 1);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty()) mkdir(cur.c_str(), 0755);
        i = j;
    }
}

void writeFile(const std::string& path, const std::string& content) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) makeDirs(path.substr(0, slash));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + strerror(errno));
    size_t off = 0;
    // write may accept fewer bytes than asked, so the loop goes on from the offset reached.
    while (off < content.size()) {
        const ssize_t n = write(fd, content.data() + off, content.size() - off);
        if (n < 0) {
            close(fd);
            throw std::runtime_error("write failed: " + path);
        }
        off += static_cast<size_t>(n);
    }
    close(fd);
}

std::string readFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + strerror(errno));
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting lets tests compare against a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

// Walks the tree twice. The first pass restores write permission, which a folder needs before its
// entries can be removed; the second goes depth first, because remove only deletes a folder that
// is already empty. Both callbacks return 0 whatever happens, since any other value would stop the
// walk at the first stubborn entry.
void removeTree(const std::string& path) {
    if (path.empty() || path == "/") return;
    nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, FTW*) {
            chmod(p, 0755); // a test may have made a folder read-only
            return 0;
        },
        64, FTW_PHYS);
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p) == 0 ? 0 : 0; }, 64,
        FTW_PHYS | FTW_DEPTH);
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& input) {
    // With O_CLOEXEC the child keeps only the copies on 0, 1 and 2. If it also inherited the write
    // end of its own input, it would never see end of input.
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // The pointers are taken only once `argStore` is complete, as a later insertion could move the
    // strings. The same holds for `envStore` below.
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    // An inherited entry is dropped when `env` names the same variable, so "TZ=UTC" replaces an
    // inherited TZ rather than standing beside it.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const auto& x : env)
            if (x.substr(0, x.find('=')) == name) overridden = true;
        if (!overridden) envStore.push_back(entry);
    }
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its copies of the child's ends; while it held a write end, reading the
    // outputs would never reach end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // posix_spawn returns the error number, hence strerror(rc) and not errno.
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + strerror(rc));
    }
    // A child may exit without reading its input. With SIGPIPE ignored, the write then fails with
    // an error instead of killing the test program. The setting is process-wide and stays in force
    // after the call.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    ProcessResult result;
    bool outOpen = true, errOpen = true;
    // Both outputs are polled together, since a child blocked on one full pipe would never finish
    // the other. -1 in `inPipe[1]` means the input is closed.
    while (outOpen || errOpen || inPipe[1] >= 0) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        // Open descriptors are packed from slot 0, so positions shift: with standard output
        // finished and input pending, errors take slot 0 and input slot 1. An index of -1 means
        // not polled this round.
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIdx = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIdx = n++;
        }
        if (inPipe[1] >= 0) {
            fds[n] = {inPipe[1], POLLOUT, 0};
            inIdx = n++;
        }
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        auto drain = [&](int idx, int fd, bool& open, std::string& sink) {
            // A hang-up can arrive with data still in the pipe, so it leads to a read too; only a
            // read that yields nothing ends the stream.
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            const ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0)
                sink.append(buf, static_cast<size_t>(r));
            else
                open = false;
        };
        drain(outIdx, outPipe[0], outOpen, result.out);
        drain(errIdx, errPipe[0], errOpen, result.err);
        if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            if (w <= 0 || written == input.size()) {
                close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit code of 3 stays 3, while a child killed by SIGKILL (9) gives 137, as a shell reports
    // it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string helperPath(const std::string& name) {
    return std::string(SORV_TEST_BIN_DIR) + "/" + name;
}
std::string cliPath() {
    return SORV_CLI_PATH;
}

bool onDifferentDevices(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // A path that cannot be examined gives false, the same answer as one shared device.
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev != sb.st_dev;
}

// Each early return leaves `m_mounted` false and the reason in `m_why`, so a caller can skip its
// test. `mkfs` must hold at least the program.
LoopMount::LoopMount(const std::vector<std::string>& mkfs, int megabytes, const std::string& fuseDriver)
    : m_point(m_dir / "mnt"), m_fuseDriver(fuseDriver) {
    if (::geteuid() != 0) {
        m_why = "needs root to mount";
        return;
    }
    const std::string image = m_dir / "disk.img";
    makeDirs(m_point);
    const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY, 0600);
    // Widening to off_t first matters from 2048 megabytes up, where the byte count no longer fits
    // an int.
    if (fd < 0 || ::ftruncate(fd, off_t{megabytes} * 1024 * 1024) != 0) {
        if (fd >= 0) ::close(fd);
        m_why = "cannot make the image";
        return;
    }
    ::close(fd);
    std::vector<std::string> args(mkfs.begin() + 1, mkfs.end());
    args.push_back(image);
    const auto made = runProcess(mkfs.front(), args);
    if (made.status != 0) {
        m_why = mkfs.front() + " failed: " + made.err;
        return;
    }
    if (!fuseDriver.empty()) {
        if (::access(fuseDriver.c_str(), X_OK) != 0) {
            m_why = fuseDriver + " is not installed";
            return;
        }
        const auto attached = runProcess("/usr/sbin/losetup", {"-f", "--show", image});
        if (attached.status != 0 || attached.out.empty()) {
            m_why = "no loop device: " + attached.err;
            return;
        }
        // losetup prints the device name and a newline, which is cut off here. Storing the name
        // before mounting lets the destructor detach the device even if the mount fails.
        m_loopDevice = attached.out.substr(0, attached.out.find('\n'));
    }
    m_mounted = mount();
}

bool LoopMount::mount() {
    const auto mounted = m_fuseDriver.empty()
                             ? runProcess("/usr/bin/mount", {"-o", "loop", m_dir / "disk.img", m_point})
                             : runProcess(m_fuseDriver, {m_loopDevice, m_point});
    if (mounted.status != 0) m_why = "cannot mount: " + mounted.err;
    return mounted.status == 0;
}

bool LoopMount::remount() {
    if (!m_mounted) return false;
    // Mounting is tried only after a successful unmount. A loop device attached for a FUSE driver
    // stays attached and is used again.
    m_mounted = runProcess("/usr/bin/umount", {m_point}).status == 0 && mount();
    return m_mounted;
}

// The order matters: unmount, then detach the device. The temporary folder goes last, as members
// are destroyed after this body, so its removal does not walk into the mounted file system.
LoopMount::~LoopMount() {
    if (m_mounted) (void)runProcess("/usr/bin/umount", {m_point});
    if (!m_loopDevice.empty()) (void)runProcess("/usr/sbin/losetup", {"-d", m_loopDevice});
}

} // namespace sorv::test
