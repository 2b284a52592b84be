#pragma once
// Recursive change notification for whole folder trees on inotify.
//
// inotify watches one folder at a time, so a tree is watched by giving every folder of it
// its own watch and adding watches as folders appear (created or moved in). A folder that
// appears is listed after its watch is added, so items created in it before the watch
// existed are still noticed (its own path is reported). Symbolic links are never followed
// below a root; a root that is itself a link is followed.
//
// Roots are watched by path, not by folder: every existing folder above a root is watched
// too, so a root that is removed, moved away, replaced (by another folder or by a link to
// one), cut off by a move or removal of a folder above it, or covered by a mount is
// reported once and then waited for, and a root that appears under its path later (also
// one whose parent folders do not exist yet, or a drive mounted later) is watched and
// reported as a change of that root. Mounts give no inotify event, so the owner also waits
// on `mountsFd()`.
//
// A queue overflow, which loses events, is reported as a change of every root; the trees are
// then walked again, which adds the folders that appeared and drops those that went away.
// When the system's limit on watches runs out while a tree grows, the root is reported
// (its changes below the unwatched folders would otherwise be lost), `complete()` turns
// false, and the unwatched folders are tried again every few seconds; the root is reported
// again once they are all watched.
//
// One owner, one thread at a time; not locked, except that `complete()` may be read from
// any thread. The descriptors close with the object.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

struct inotify_event;

namespace sorv::platform {

/// Why a set of folder trees is not (or not entirely) watched.
enum class WatchProblem {
    none,
    relativePath,  // a root is not an absolute path
    instanceLimit, // the system's limit on inotify instances per user is used up
    watchLimit,    // the system's limit on watches per user is used up
    unavailable,   // the system refused for another reason (out of descriptors or memory)
};

class InotifyTree {
  public:
    /// Watches the trees under `roots`, which must be absolute paths. Absent, with `problem`
    /// saying why, when a root is relative, when no inotify instance can be had, or when the
    /// system's limit on watches runs out while walking the existing trees (a partly watched
    /// tree would miss changes). Roots that do not exist yet are waited for.
    static std::unique_ptr<InotifyTree> open(const std::vector<std::string>& roots, WatchProblem& problem);
    ~InotifyTree();
    InotifyTree(const InotifyTree&) = delete;
    InotifyTree& operator=(const InotifyTree&) = delete;

    /// The descriptor to wait on for readability (it is non-blocking); then call `readEvents`.
    int fd() const { return m_epoll; }
    /// A descriptor that reports POLLPRI when the mounts change; then call `mountsChanged`.
    /// Negative when the mounts cannot be followed.
    int mountsFd() const { return m_mounts; }

    /// Reads the events waiting (at most one buffer, so a flood of events never keeps the
    /// caller from its own work for long; the descriptor stays readable while more wait) and
    /// appends the folders that changed to `changed`, each at most once per call, in order
    /// of their first event. Also retries unwatched folders when that is due. Returns false
    /// only when the descriptor itself fails.
    bool readEvents(std::vector<std::string>& changed);

    /// Looks at every root again after the mounts changed.
    void mountsChanged(std::vector<std::string>& changed);

    /// False while some folders of a tree are left unwatched for lack of watches.
    bool complete() const { return m_complete.load(); }

    /// How many folders of the trees are watched now (for tests and diagnostics).
    size_t watchCount() const { return m_dirs.size(); }

  private:
    InotifyTree(int fd, int epoll, int timer, int mounts, std::vector<std::string> roots);
    struct Dir {
        std::string path;
        int root; // index into m_roots
    };
    struct Root {
        std::string path;
        bool watched = false; // its own folder has a watch
        dev_t dev = 0;        // the watched folder, to notice a different one under the path
        ino_t ino = 0;
        std::vector<int> guards;            // watches on the existing folders above it
        std::vector<std::string> unwatched; // folders left out for lack of watches
        bool guardsIncomplete = false;      // a folder above it could not be watched
    };
    enum class AddResult { added, skipped, limitReached };
    AddResult addTree(const std::string& path, int root, std::vector<std::string>* added = nullptr,
                      std::unordered_set<int>* seen = nullptr);
    AddResult addOne(const std::string& path, int root, bool isRoot, std::unordered_set<int>* seen);
    void track(int wd, const std::string& path, int root);
    std::map<int, Dir>::iterator untrack(std::map<int, Dir>::iterator it);
    void release(int wd);
    void dropSubtree(const std::string& path);
    void dropRoot(int root);
    void guard(int root);
    void review(int root);
    void rewalk(int root);
    void retryUnwatched();
    void updateCompleteness();
    void noteChanged(const std::string& path);
    void handle(const ::inotify_event& ev);

    int m_fd = -1;     // the inotify instance
    int m_epoll = -1;  // waits on the instance and the retry timer
    int m_timer = -1;  // fires while folders are left unwatched
    int m_mounts = -1; // the mount table
    std::vector<Root> m_roots;
    std::map<int, Dir> m_dirs;           // watch descriptor -> watched folder
    std::map<std::string, int> m_byPath; // watched folder -> its watch descriptor
    std::map<int, std::vector<std::pair<int, std::string>>> m_guards; // watch -> (root, next name down)
    std::atomic<bool> m_complete{true};

    // The call being handled: what it reports, and the roots to look at when it ends.
    std::vector<std::string>* m_changed = nullptr;
    std::unordered_set<std::string> m_noted;
    std::vector<bool> m_toReview;
    bool m_retrying = false; // unwatched folders are being tried again: no new report
};

} // namespace sorv::platform
