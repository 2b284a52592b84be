/*
 * Decides from two sources whether a folder is synced: marker files in the folder and its parents
 * below home, then the type of the mount it lies on. The mount table is read only when no marker
 * was found. Marker answers go through a per-thread map that exists while a MarkerScope lives;
 * without one, every question goes to the disk.
 */
#include "platform/CloudDrives.h"

#include "values/PathText.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

namespace sorv::CloudDrives {

namespace {

// Answers kept while a MarkerScope lives on this thread.
thread_local std::unordered_map<std::string, bool>* t_markers = nullptr;

// The fixed name costs one lstat, so it is tried before the folder is listed. A folder that cannot
// be opened counts as having no marker.
bool looksForMarker(const std::string& dir) {
    struct stat st {};
    if (lstat(path::appending(dir, ".dropbox").c_str(), &st) == 0) return true;
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        const std::string_view n = e->d_name;
        // Both ends must match: ".sync_ab12.db" counts, ".sync_ab12.db-wal" does not.
        const bool syncDb = (n.rfind(".sync_", 0) == 0 || n.rfind("._sync_", 0) == 0) && n.size() > 3 &&
                            n.substr(n.size() - 3) == ".db";
        if (syncDb) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

bool holdsMarker(const std::string& dir) {
    if (!t_markers) return looksForMarker(dir);
    if (const auto it = t_markers->find(dir); it != t_markers->end()) return it->second;
    const bool found = looksForMarker(dir);
    t_markers->emplace(dir, found);
    return found;
}

// Mount points are written with octal escapes for space, tab, newline and backslash.
std::string unescapeMount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Three characters must follow the backslash, so "/mnt/My\040Disk" becomes "/mnt/My Disk".
        // Anything else is kept as it stands.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Finds the mount with the longest path containing the folder and compares its type. If the table
// cannot be read, the type stays empty and the answer is false.
bool onCloudMount(const std::string& folder) {
    static constexpr std::string_view kCloudTypes[] = {"fuse.rclone", "fuse.gvfsd-fuse", "fuse.onedriver",
                                                       "fuse.google-drive-ocamlfuse"};
    std::ifstream in("/proc/self/mountinfo");
    std::string line, bestMount, bestType;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, mountPoint;
        if (!(fields >> id >> parent >> devno >> root >> mountPoint)) continue;
        // A varying number of optional fields precedes this separator, so the type cannot be found
        // by counting fields from the start.
        const size_t sep = line.find(" - ");
        if (sep == std::string::npos) continue;
        std::istringstream tail(line.substr(sep + 3));
        std::string type;
        if (!(tail >> type)) continue;
        mountPoint = unescapeMount(mountPoint);
        // The slash test keeps to whole names: "/mnt/a" contains "/mnt/a/b" but not "/mnt/ab".
        const bool contains =
            folder == mountPoint || mountPoint == "/" ||
            (folder.size() > mountPoint.size() && folder.compare(0, mountPoint.size(), mountPoint) == 0 &&
             folder[mountPoint.size()] == '/');
        // On equal length the later line wins, because a later mount on the same point covers the
        // earlier one.
        if (contains && mountPoint.size() >= bestMount.size()) {
            bestMount = mountPoint;
            bestType = type;
        }
    }
    for (auto t : kCloudTypes)
        if (bestType == t) return true;
    return false;
}

} // namespace

bool isSynced(const std::string& folder, const std::string& home) {
    // Markers count only below the home folder itself: the home folder holds the clients'
    // own settings folders (~/.dropbox), which say nothing about the rest of it.
    if (home.size() > 1 && folder.size() > home.size() && folder.compare(0, home.size(), home) == 0 &&
        folder[home.size()] == '/') {
        // With home "/home/u" and folder "/home/u/A/B" this looks in B, then A, and stops before
        // home itself.
        for (std::string dir = folder; dir.size() > home.size(); dir = path::deletingLastComponent(dir))
            if (holdsMarker(dir)) return true;
    }
    return onCloudMount(folder);
}

// Only the scope that finds no map creates one and later deletes it. The pointer is per thread, so
// a scope must end on the thread that made it, inner ones first.
MarkerScope::MarkerScope() : m_outermost(t_markers == nullptr) {
    if (m_outermost) t_markers = new std::unordered_map<std::string, bool>();
}

MarkerScope::~MarkerScope() {
    if (!m_outermost) return;
    delete t_markers;
    t_markers = nullptr;
}

} // namespace sorv::CloudDrives
