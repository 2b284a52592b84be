/*
 * Finds the present paths of items known only by volume id and inode, by walking folder trees
 * within limits on entries, time and depth. `keyOf` makes such a key from a path. `locate` drains
 * a queue of folders for one root before starting the next, filters entries by the inode that
 * `readdir` reports, confirms candidates with `fstatat` and turns device numbers into volume ids
 * through a per-search cache. The record of walked folders and the count of entries are shared by
 * all roots.
 */
#include "platform/PathFinder.h"

#include "values/PathText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <unordered_set>

namespace sorv::PathFinder {

namespace {

constexpr long kOverlayMagic = 0x794c7630;

struct Volume {
    std::int32_t fsid0 = 0;
    std::int32_t fsid1 = 0;
    // On overlayfs the inode readdir reports can differ from the one lstat gives, so the
    // cheap pre-filter on it cannot be trusted there.
    bool exactInodes = true;
};

std::optional<Volume> volumeAt(const std::string& path) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return std::nullopt;
    Volume v;
    int words[2];
    // `fsid_t` does not expose its members portably, so its bytes are copied out. The assertion
    // stops the build on a platform where it is not the size of two ints.
    static_assert(sizeof(words) == sizeof(fs.f_fsid));
    std::memcpy(words, &fs.f_fsid, sizeof(words));
    v.fsid0 = words[0];
    v.fsid1 = words[1];
    v.exactInodes = static_cast<long>(fs.f_type) != kOverlayMagic;
    return v;
}

// statfs once per device met: a home tree is almost always one volume.
class Volumes {
  public:
    // A failed `statfs` is remembered too and gives null for that device for the rest of the
    // search. The pointer stays valid while more devices are added, since `unordered_map` does not
    // move its elements; `locate` relies on this for `here`.
    const Volume* of(dev_t dev, const std::string& pathOnIt) {
        auto it = m_byDevice.find(dev);
        if (it == m_byDevice.end()) it = m_byDevice.emplace(dev, volumeAt(pathOnIt)).first;
        return it->second ? &*it->second : nullptr;
    }

  private:
    std::unordered_map<dev_t, std::optional<Volume>> m_byDevice;
};

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

struct Folder {
    std::string path;
    int depth;
    dev_t dev;
};

} // namespace

std::optional<FileKey> keyOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    auto v = volumeAt(path);
    if (!v) return std::nullopt;
    return FileKey{v->fsid0, v->fsid1, static_cast<std::uint64_t>(st.st_ino)};
}

Result locate(const std::vector<FileKey>& wanted, const std::vector<std::string>& roots, const Limits& limits,
              const FolderFilter& skipFolder) {
    Result result;
    // The set removes duplicates, which the stop test needs: it compares the number of found keys
    // with the size of this set, and a repeated key would keep the two from ever being equal.
    const std::unordered_set<FileKey> wantedKeys(wanted.begin(), wanted.end());
    if (wantedKeys.empty()) return result;
    // Two coarser views of the wanted keys: the inodes let an entry be dismissed without a `stat`,
    // and the volumes decide whether a mounted disk is worth entering.
    std::unordered_set<std::uint64_t> wantedInodes;
    std::set<std::pair<std::int32_t, std::int32_t>> wantedVolumes;
    for (const auto& k : wantedKeys) {
        wantedInodes.insert(k.inode);
        wantedVolumes.insert({k.fsid0, k.fsid1});
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.maxSeconds);
    Volumes volumes;
    std::set<std::pair<dev_t, ino_t>> walked;
    std::deque<Folder> queue;

    auto consider = [&](const std::string& path, const struct stat& st) {
        const Volume* v = volumes.of(st.st_dev, path);
        if (!v) return;
        const FileKey key{v->fsid0, v->fsid1, static_cast<std::uint64_t>(st.st_ino)};
        // The first path met is kept, so with several hard links to one inode the earlier root,
        // and then the shallower folder, wins.
        if (wantedKeys.count(key) && !result.found.count(key)) result.found.emplace(key, path);
    };

    for (const auto& root : roots) {
        struct stat st;
        if (root.empty() || ::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (!walked.insert({st.st_dev, st.st_ino}).second) continue;
        queue.push_back({root, 0, st.st_dev});

        while (!queue.empty()) {
            if (result.found.size() == wantedKeys.size()) return result;
            Folder folder = std::move(queue.front());
            queue.pop_front();

            // A queued folder may have been replaced by a link or a file since it was seen. These
            // flags make the open fail then, and the folder is passed over.
            const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            // On success the stream owns the descriptor and `closedir` closes it as well; only
            // when `fdopendir` fails must it be closed by hand.
            std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
            if (!dir) {
                ::close(fd);
                continue;
            }
            const Volume* here = volumes.of(folder.dev, folder.path);
            const bool exact = here && here->exactInodes;

            while (const dirent* e = readdir(dir.get())) {
                const char* name = e->d_name;
                if (name[0] == '.') continue; // ".", ".." and every hidden entry
                // The clock is read at every 256th entry to keep its cost low, so a search can run
                // slightly past the deadline. Hidden entries were skipped above and do not count.
                if (++result.entriesLooked % 256 == 0 && std::chrono::steady_clock::now() > deadline) {
                    result.cutShort = true;
                    return result;
                }
                if (result.entriesLooked > limits.maxEntries) {
                    result.cutShort = true;
                    return result;
                }
                const std::string_view nameView(name);
                if (!path::isValidUtf8(nameView)) continue;

                // Some file systems do not report a type, so DT_UNKNOWN has to be treated as a
                // possible folder until `fstatat` settles it.
                const bool mayBeFolder = e->d_type == DT_DIR || e->d_type == DT_UNKNOWN;
                const bool mayBeWanted = !exact || wantedInodes.count(static_cast<std::uint64_t>(e->d_ino));
                // This saves most of the disk work: on a volume with exact inodes, a plain file
                // whose inode is not wanted gets no `fstatat`.
                if (!mayBeFolder && !mayBeWanted) continue;

                struct stat est;
                if (::fstatat(dirfd(dir.get()), name, &est, AT_SYMLINK_NOFOLLOW) != 0) continue;
                std::string childPath = path::appending(folder.path, nameView);
                // Matching comes before the depth, filter and volume tests, so a folder that will
                // not be entered can still be found itself.
                if (mayBeWanted) consider(childPath, est);
                if (result.found.size() == wantedKeys.size()) return result;

                // With a limit of 8, a folder eight levels below the root is still read, but its
                // subfolders are only matched and not queued.
                if (!S_ISDIR(est.st_mode) || folder.depth + 1 > limits.maxDepth) continue;
                if (skipFolder && skipFolder(childPath, nameView)) continue;
                if (est.st_dev != folder.dev) {
                    const Volume* v = volumes.of(est.st_dev, childPath);
                    if (!v || !wantedVolumes.count({v->fsid0, v->fsid1})) continue;
                }
                // Marked only once the other tests have passed, so a folder refused for its depth
                // under one root can still be entered from a later root that lies nearer to it.
                if (!walked.insert({est.st_dev, est.st_ino}).second) continue;
                queue.push_back({std::move(childPath), folder.depth + 1, est.st_dev});
            }
        }
    }
    return result;
}

} // namespace sorv::PathFinder
