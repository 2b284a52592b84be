#pragma once
// Recursive change notification for whole folder trees on inotify.
//
// inotify watches one folder at a time, so a tree is watched by giving every folder of it
// its own watch and adding watches as folders appear (created or moved in). A folder that
// appears is listed after its watch is added, so items created in it before the watch
// existed are still noticed (its own path is reported). Symbolic links are never followed
// below a root. A queue overflow, which loses events, is reported as a change of every root
// and the trees are walked again. A root that is removed, moved away or unmounted is
// reported once; its parent folder is then watched so that a folder appearing again under
// the root's path is watched and reported as a change of the root.
//
// One owner, one thread at a time; not locked. The descriptor closes with the object.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorv::platform {

class InotifyTree {
  public:
    /// Watches the trees under `roots`. Absent when no root can be watched at all, or when the
    /// system's limit on watches runs out while walking them (a partly watched tree would miss
    /// changes silently). Roots that do not exist or cannot be read are left out.
    static std::unique_ptr<InotifyTree> open(const std::vector<std::string>& roots);
    ~InotifyTree();
    InotifyTree(const InotifyTree&) = delete;
    InotifyTree& operator=(const InotifyTree&) = delete;

    /// The descriptor to wait on for readability (it is non-blocking).
    int fd() const { return m_fd; }

    /// Reads every event waiting and appends the folders that changed to `changed`, each at
    /// most once per call, in order of their first event. Returns false only when the
    /// descriptor itself fails.
    bool readEvents(std::vector<std::string>& changed);

    /// How many folders are watched now (for tests and diagnostics).
    size_t watchCount() const { return m_dirs.size(); }

  private:
    explicit InotifyTree(int fd, std::vector<std::string> roots);
    struct Dir {
        std::string path;
        int root; // index into m_roots
    };
    enum class AddResult { added, skipped, limitReached };
    AddResult addTree(const std::string& path, int root, std::vector<std::string>* added = nullptr);
    AddResult addOne(const std::string& path, int root, bool isRoot);
    void dropSubtree(const std::string& path);
    void rootLost(int root, std::vector<std::string>& changed);
    void waitForRoot(int root);
    void noteChanged(const std::string& path, std::vector<std::string>& changed);

    int m_fd = -1;
    std::vector<std::string> m_roots;
    std::map<int, Dir> m_dirs;                 // watch descriptor -> watched folder
    std::map<int, std::vector<int>> m_waiting; // parent's watch descriptor -> lost roots
};

} // namespace sorv::platform
