#include "platform/Inotify.h"

#include "values/PathText.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::platform {

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool isUnder(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

InotifyTree::InotifyTree(int fd, std::vector<std::string> roots) : m_fd(fd), m_roots(std::move(roots)) {}

InotifyTree::~InotifyTree() {
    if (m_fd >= 0) ::close(m_fd);
}

std::unique_ptr<InotifyTree> InotifyTree::open(const std::vector<std::string>& roots) {
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    std::vector<std::string> standardized;
    for (const auto& r : roots)
        standardized.push_back(path::standardize(r));
    std::unique_ptr<InotifyTree> tree(new InotifyTree(fd, std::move(standardized)));
    for (int i = 0; i < static_cast<int>(tree->m_roots.size()); ++i) {
        const std::string& root = tree->m_roots[i];
        if (root.empty() || root[0] != '/') continue;
        if (tree->addTree(root, i) == AddResult::limitReached) return nullptr;
    }
    if (tree->m_dirs.empty()) return nullptr;
    // Roots that are missing now are watched for, as if they had been removed.
    for (int i = 0; i < static_cast<int>(tree->m_roots.size()); ++i) {
        bool watched = false;
        for (const auto& [wd, dir] : tree->m_dirs)
            if (dir.root == i && dir.path == tree->m_roots[i]) watched = true;
        if (!watched && !tree->m_roots[i].empty() && tree->m_roots[i][0] == '/') tree->waitForRoot(i);
    }
    return tree;
}

InotifyTree::AddResult InotifyTree::addOne(const std::string& path, int root, bool isRoot) {
    uint32_t mask = kMask | (isRoot ? 0 : IN_DONT_FOLLOW);
    int wd = ::inotify_add_watch(m_fd, path.c_str(), mask);
    if (wd < 0) return errno == ENOSPC ? AddResult::limitReached : AddResult::skipped;
    m_dirs[wd] = Dir{path, root};
    return AddResult::added;
}

InotifyTree::AddResult InotifyTree::addTree(const std::string& top, int root,
                                            std::vector<std::string>* added) {
    // An explicit stack: deep trees must not exhaust the thread's stack.
    std::vector<std::string> pending{top};
    bool first = true;
    while (!pending.empty()) {
        std::string path = std::move(pending.back());
        pending.pop_back();
        AddResult r = addOne(path, root, path == m_roots[root]);
        if (r == AddResult::limitReached) return r;
        if (first && r == AddResult::skipped) return r;
        first = false;
        if (r != AddResult::added) continue;
        if (added) added->push_back(path);
        int dfd = ::open(path.c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC | (path == m_roots[root] ? 0 : O_NOFOLLOW));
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
    for (auto it = m_dirs.begin(); it != m_dirs.end();) {
        if (isUnder(it->second.path, path)) {
            ::inotify_rm_watch(m_fd, it->first);
            it = m_dirs.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyTree::waitForRoot(int root) {
    const std::string& path = m_roots[root];
    std::string parent = path::deletingLastComponent(path);
    if (parent.empty() || parent == path) return;
    // IN_MASK_ADD keeps the full mask when the parent is itself part of a watched tree.
    int wd = ::inotify_add_watch(m_fd, parent.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD);
    if (wd < 0) return;
    m_waiting[wd].push_back(root);
}

void InotifyTree::rootLost(int root, std::vector<std::string>& changed) {
    noteChanged(m_roots[root], changed);
    for (auto it = m_dirs.begin(); it != m_dirs.end();) {
        if (it->second.root == root) {
            ::inotify_rm_watch(m_fd, it->first);
            it = m_dirs.erase(it);
        } else {
            ++it;
        }
    }
    waitForRoot(root);
    // It may have come back between the loss and the parent's watch.
    if (isDirectory(m_roots[root]) && addTree(m_roots[root], root) == AddResult::added) {
        for (auto& [wd, roots] : m_waiting)
            std::erase(roots, root);
        noteChanged(m_roots[root], changed);
    }
}

void InotifyTree::noteChanged(const std::string& path, std::vector<std::string>& changed) {
    for (const auto& c : changed)
        if (c == path) return;
    changed.push_back(path);
}

bool InotifyTree::readEvents(std::vector<std::string>& changed) {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN;
        }
        if (n == 0) return true;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + ev->len;
            std::string name = ev->len ? std::string(ev->name) : std::string();

            if (ev->mask & IN_Q_OVERFLOW) {
                // Events were lost: every root may have changed, and folders may have appeared.
                for (int i = 0; i < static_cast<int>(m_roots.size()); ++i) {
                    noteChanged(m_roots[i], changed);
                    bool watched = false;
                    for (const auto& [wd, dir] : m_dirs)
                        if (dir.root == i) watched = true;
                    if (watched) addTree(m_roots[i], i);
                }
                continue;
            }

            if (auto w = m_waiting.find(ev->wd); w != m_waiting.end()) {
                if (ev->mask & IN_IGNORED) {
                    m_waiting.erase(w);
                } else if ((ev->mask & (IN_CREATE | IN_MOVED_TO)) && (ev->mask & IN_ISDIR)) {
                    auto& roots = w->second;
                    for (auto it = roots.begin(); it != roots.end();) {
                        if (path::lastComponent(m_roots[*it]) == name) {
                            if (addTree(m_roots[*it], *it) == AddResult::added)
                                noteChanged(m_roots[*it], changed);
                            it = roots.erase(it);
                        } else {
                            ++it;
                        }
                    }
                    if (roots.empty()) {
                        if (!m_dirs.count(ev->wd)) ::inotify_rm_watch(m_fd, ev->wd);
                        m_waiting.erase(w);
                    }
                }
            }

            auto d = m_dirs.find(ev->wd);
            if (d == m_dirs.end()) continue;
            Dir dir = d->second;
            bool isRoot = dir.path == m_roots[dir.root];
            if (ev->mask & IN_IGNORED) {
                m_dirs.erase(d);
                if (isRoot) rootLost(dir.root, changed);
                continue;
            }
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                if (isRoot) rootLost(dir.root, changed);
                // A subfolder's removal or move is reported through its parent's event.
                continue;
            }
            noteChanged(dir.path, changed);
            if (name.empty() || !(ev->mask & IN_ISDIR)) continue;
            std::string child = path::appending(dir.path, name);
            if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
                // Everything in a folder that has just appeared may predate its watches.
                std::vector<std::string> added;
                addTree(child, dir.root, &added);
                for (const auto& a : added)
                    noteChanged(a, changed);
            } else if (ev->mask & (IN_MOVED_FROM | IN_DELETE)) {
                dropSubtree(child);
            }
        }
    }
}

} // namespace sorv::platform
