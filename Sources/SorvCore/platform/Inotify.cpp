#include "platform/Inotify.h"

#include "values/PathText.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace sorv::platform {

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder above a root: its own removal or move, and names coming and going in it. Added to
// whatever a tree's watch on the same folder asks for (kMask holds all of it).
constexpr uint32_t kGuardMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
// How often folders left unwatched for lack of watches are tried again.
constexpr int kRetrySeconds = 3;

bool isDirectory(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRealDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

InotifyTree::InotifyTree(int fd, int epoll, int timer, int mounts, std::vector<std::string> roots)
    : m_fd(fd), m_epoll(epoll), m_timer(timer), m_mounts(mounts) {
    for (auto& r : roots) {
        m_roots.emplace_back();
        m_roots.back().path = std::move(r);
    }
    m_toReview.assign(m_roots.size(), false);
}

InotifyTree::~InotifyTree() {
    for (int fd : {m_fd, m_epoll, m_timer, m_mounts})
        if (fd >= 0) ::close(fd);
}

std::unique_ptr<InotifyTree> InotifyTree::open(const std::vector<std::string>& roots, WatchProblem& problem) {
    problem = WatchProblem::none;
    std::vector<std::string> standardized;
    for (const auto& r : roots) {
        std::string s = path::standardize(r);
        if (s.empty() || s[0] != '/') {
            problem = WatchProblem::relativePath;
            return nullptr;
        }
        standardized.push_back(std::move(s));
    }
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        problem = errno == EMFILE ? WatchProblem::instanceLimit : WatchProblem::unavailable;
        return nullptr;
    }
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // Without the mount table, a drive mounted later is only noticed through other events.
    int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    std::unique_ptr<InotifyTree> tree(new InotifyTree(fd, epoll, timer, mounts, std::move(standardized)));
    epoll_event ev{};
    ev.events = EPOLLIN;
    if (epoll < 0 || timer < 0 || ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) != 0 ||
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, timer, &ev) != 0) {
        problem = WatchProblem::unavailable;
        return nullptr;
    }
    for (int i = 0; i < static_cast<int>(tree->m_roots.size()); ++i) {
        Root& r = tree->m_roots[i];
        tree->guard(i);
        struct stat st {};
        AddResult added = isDirectory(r.path, st) ? tree->addTree(r.path, i) : AddResult::added;
        if (added == AddResult::limitReached || r.guardsIncomplete) {
            problem = WatchProblem::watchLimit;
            return nullptr;
        }
        // A folder that is there but refuses its watch (no permission) cannot be watched.
        if (added == AddResult::skipped) {
            problem = WatchProblem::unavailable;
            return nullptr;
        }
    }
    return tree;
}

void InotifyTree::track(int wd, const std::string& path, int root) {
    auto it = m_dirs.find(wd);
    if (it != m_dirs.end()) {
        if (it->second.path != path) {
            // The same folder under a new path (moved while events were lost).
            if (auto p = m_byPath.find(it->second.path); p != m_byPath.end() && p->second == wd)
                m_byPath.erase(p);
            it->second.path = path;
        }
        it->second.root = root;
    } else {
        m_dirs.emplace(wd, Dir{path, root});
    }
    auto [p, inserted] = m_byPath.try_emplace(path, wd);
    if (!inserted && p->second != wd) {
        // A watch whose folder went away unseen still holds the path: the folder there now wins.
        int stale = p->second;
        p->second = wd;
        if (auto s = m_dirs.find(stale); s != m_dirs.end()) m_dirs.erase(s);
        release(stale);
    }
}

std::map<int, InotifyTree::Dir>::iterator InotifyTree::untrack(std::map<int, Dir>::iterator it) {
    if (auto p = m_byPath.find(it->second.path); p != m_byPath.end() && p->second == it->first)
        m_byPath.erase(p);
    return m_dirs.erase(it);
}

void InotifyTree::release(int wd) {
    if (!m_dirs.count(wd) && !m_guards.count(wd)) ::inotify_rm_watch(m_fd, wd);
}

InotifyTree::AddResult InotifyTree::addOne(const std::string& path, int root, bool isRoot,
                                           std::unordered_set<int>* seen) {
    uint32_t mask = kMask | (isRoot ? 0 : IN_DONT_FOLLOW);
    int wd = ::inotify_add_watch(m_fd, path.c_str(), mask);
    if (wd < 0) return errno == ENOSPC ? AddResult::limitReached : AddResult::skipped;
    track(wd, path, root);
    if (seen) seen->insert(wd);
    if (isRoot) {
        Root& r = m_roots[root];
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            r.dev = st.st_dev;
            r.ino = st.st_ino;
        }
        r.watched = true;
    }
    return AddResult::added;
}

InotifyTree::AddResult InotifyTree::addTree(const std::string& top, int root, std::vector<std::string>* added,
                                            std::unordered_set<int>* seen) {
    // An explicit stack: deep trees must not exhaust the thread's stack.
    std::vector<std::string> pending{top};
    bool first = true;
    while (!pending.empty()) {
        std::string path = std::move(pending.back());
        pending.pop_back();
        bool isRoot = path == m_roots[root].path;
        AddResult r = addOne(path, root, isRoot, seen);
        if (r == AddResult::limitReached) {
            Root& rt = m_roots[root];
            // Changes below these folders go unseen until they are watched: say so once.
            if (rt.unwatched.empty() && !m_retrying) noteChanged(rt.path);
            rt.unwatched.push_back(std::move(path));
            for (auto& p : pending)
                rt.unwatched.push_back(std::move(p));
            updateCompleteness();
            return r;
        }
        if (first && r == AddResult::skipped) return r;
        first = false;
        if (r != AddResult::added) continue;
        if (added) added->push_back(path);
        int dfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
        if (dfd < 0) continue;
        DIR* d = ::fdopendir(dfd);
        if (!d) {
            ::close(dfd);
            continue;
        }
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            bool dir = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st {};
                dir = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (dir) pending.push_back(path::appending(path, name));
        }
        ::closedir(d);
    }
    return AddResult::added;
}

void InotifyTree::dropSubtree(const std::string& path) {
    // The folder and everything under it, found by path in order: removing a large tree costs
    // a lookup per folder, not a pass over every watch per folder.
    std::vector<int> gone;
    if (auto it = m_byPath.find(path); it != m_byPath.end()) gone.push_back(it->second);
    std::string prefix = path == "/" ? path : path + "/";
    for (auto it = m_byPath.lower_bound(prefix);
         it != m_byPath.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        gone.push_back(it->second);
    for (int wd : gone) {
        if (auto d = m_dirs.find(wd); d != m_dirs.end()) untrack(d);
        release(wd);
    }
}

void InotifyTree::dropRoot(int root) {
    std::vector<int> gone;
    for (auto it = m_dirs.begin(); it != m_dirs.end();) {
        if (it->second.root == root) {
            gone.push_back(it->first);
            it = untrack(it);
        } else {
            ++it;
        }
    }
    for (int wd : gone)
        release(wd);
    m_roots[root].watched = false;
    m_roots[root].unwatched.clear();
}

void InotifyTree::guard(int root) {
    Root& r = m_roots[root];
    std::vector<int> old = std::move(r.guards);
    r.guards.clear();
    for (int wd : old) {
        auto g = m_guards.find(wd);
        if (g == m_guards.end()) continue;
        std::erase_if(g->second, [&](const auto& e) { return e.first == root; });
        if (g->second.empty()) m_guards.erase(g);
    }
    r.guardsIncomplete = false;
    // Every existing folder above the root, from the top down to the first one missing; each
    // watches the name that leads on towards the root.
    std::string above = "/";
    size_t pos = 1;
    while (above != r.path) {
        size_t slash = r.path.find('/', pos);
        std::string next = r.path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        int wd = ::inotify_add_watch(m_fd, above.c_str(), kGuardMask);
        if (wd >= 0) {
            m_guards[wd].emplace_back(root, next);
            r.guards.push_back(wd);
        } else if (errno == ENOSPC) {
            r.guardsIncomplete = true;
        }
        if (slash == std::string::npos) break;
        above = r.path.substr(0, slash);
        pos = slash + 1;
        struct stat st {};
        if (!isDirectory(above, st)) break;
    }
    for (int wd : old)
        release(wd);
    updateCompleteness();
}

void InotifyTree::review(int root) {
    Root& r = m_roots[root];
    guard(root);
    struct stat st {};
    bool isDir = isDirectory(r.path, st);
    if (r.watched) {
        if (isDir && st.st_dev == r.dev && st.st_ino == r.ino && m_byPath.count(r.path)) return;
        // Removed, moved away, replaced or covered: what was watched is not the root any more.
        dropRoot(root);
        noteChanged(r.path);
    }
    if (isDir && addTree(r.path, root) != AddResult::skipped) noteChanged(r.path);
    updateCompleteness();
}

void InotifyTree::rewalk(int root) {
    Root& r = m_roots[root];
    noteChanged(r.path);
    bool wasWatched = r.watched;
    review(root);
    if (!r.watched || !wasWatched) return; // lost, or walked afresh just now
    // Folders that appeared get watches; those that went away (or moved out) lose theirs, and
    // those that moved inside are found under their new paths.
    std::unordered_set<int> seen;
    r.unwatched.clear();
    addTree(r.path, root, nullptr, &seen);
    std::vector<int> gone;
    for (auto it = m_dirs.begin(); it != m_dirs.end();) {
        if (it->second.root == root && !seen.count(it->first)) {
            gone.push_back(it->first);
            it = untrack(it);
        } else {
            ++it;
        }
    }
    for (int wd : gone)
        release(wd);
    updateCompleteness();
}

void InotifyTree::retryUnwatched() {
    m_retrying = true;
    for (int i = 0; i < static_cast<int>(m_roots.size()); ++i) {
        Root& r = m_roots[i];
        bool wasShort = !r.unwatched.empty() || r.guardsIncomplete;
        if (r.guardsIncomplete) guard(i);
        std::vector<std::string> tops = std::move(r.unwatched);
        r.unwatched.clear();
        for (size_t k = 0; k < tops.size(); ++k) {
            if (!r.unwatched.empty()) {
                r.unwatched.push_back(std::move(tops[k])); // still short: keep the rest for later
                continue;
            }
            if (isRealDirectory(tops[k])) addTree(tops[k], i);
        }
        // Whatever changed in them meanwhile was missed.
        if (wasShort && r.unwatched.empty() && !r.guardsIncomplete) noteChanged(r.path);
    }
    m_retrying = false;
    updateCompleteness();
}

void InotifyTree::updateCompleteness() {
    bool complete = true;
    for (const auto& r : m_roots)
        complete = complete && r.unwatched.empty() && !r.guardsIncomplete;
    if (complete == m_complete.load()) return;
    m_complete = complete;
    itimerspec spec{};
    if (!complete) spec.it_value.tv_sec = spec.it_interval.tv_sec = kRetrySeconds;
    ::timerfd_settime(m_timer, 0, &spec, nullptr);
}

void InotifyTree::noteChanged(const std::string& path) {
    if (m_changed && m_noted.insert(path).second) m_changed->push_back(path);
}

void InotifyTree::handle(const ::inotify_event& ev) {
    std::string name = ev.len ? std::string(ev.name) : std::string();

    if (auto g = m_guards.find(ev.wd); g != m_guards.end()) {
        bool self = ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT);
        for (const auto& [root, next] : g->second)
            if (self || name == next) m_toReview[root] = true;
        if (ev.mask & IN_IGNORED) {
            for (const auto& [root, next] : g->second)
                std::erase(m_roots[root].guards, ev.wd);
            m_guards.erase(g);
        }
    }

    auto d = m_dirs.find(ev.wd);
    if (d == m_dirs.end()) return;
    Dir dir = d->second;
    bool isRoot = dir.path == m_roots[dir.root].path;
    if (ev.mask & IN_IGNORED) {
        untrack(d);
        if (isRoot) m_toReview[dir.root] = true;
        return;
    }
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        if (isRoot) m_toReview[dir.root] = true;
        // A subfolder's removal or move is reported through its parent's event.
        return;
    }
    noteChanged(dir.path);
    if (name.empty() || !(ev.mask & IN_ISDIR)) return;
    std::string child = path::appending(dir.path, name);
    if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
        // Everything in a folder that has just appeared may predate its watches.
        std::vector<std::string> added;
        addTree(child, dir.root, &added);
        for (const auto& a : added)
            noteChanged(a);
    } else if (ev.mask & (IN_MOVED_FROM | IN_DELETE)) {
        dropSubtree(child);
    }
}

bool InotifyTree::readEvents(std::vector<std::string>& changed) {
    m_changed = &changed;
    m_noted.clear();
    m_noted.insert(changed.begin(), changed.end());
    m_toReview.assign(m_roots.size(), false);
    bool overflow = false;

    alignas(inotify_event) char buf[64 * 1024];
    ssize_t n;
    do {
        n = ::read(m_fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    bool ok = n >= 0 || errno == EAGAIN;
    for (char* p = buf; n > 0 && p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + ev->len;
        if (ev->mask & IN_Q_OVERFLOW)
            overflow = true;
        else
            handle(*ev);
    }
    uint64_t ticks = 0;
    if (::read(m_timer, &ticks, sizeof ticks) == sizeof ticks) retryUnwatched();
    // Events were lost: every root may have changed, and folders may have come and gone.
    for (int i = 0; i < static_cast<int>(m_roots.size()); ++i) {
        if (overflow)
            rewalk(i);
        else if (m_toReview[i])
            review(i);
    }
    m_changed = nullptr;
    return ok;
}

void InotifyTree::mountsChanged(std::vector<std::string>& changed) {
    m_changed = &changed;
    m_noted.clear();
    m_noted.insert(changed.begin(), changed.end());
    for (int i = 0; i < static_cast<int>(m_roots.size()); ++i)
        review(i);
    m_changed = nullptr;
}

} // namespace sorv::platform
