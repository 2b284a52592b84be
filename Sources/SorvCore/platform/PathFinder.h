#pragma once
// Finds files again by file-system id and inode number.
//
// Linux has no unprivileged call that turns (volume, inode) back into a path, so this is a
// bounded breadth-first search of the only trees where a found item can matter to the
// learner: the destination, the source and the home folder. It never follows symbolic links
// and does not enter hidden folders, folders the caller rules out (package insides) or mounted
// volumes that hold nothing wanted. Whatever lies deeper than the limits, or past the time
// budget, is simply not found; callers treat that as gone.
//
// Stateless; any thread may call it. It touches only the disk, never the learner's state, so
// the learner runs it before taking its lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorv {

/// An item's identity on disk: the volume's file-system id (`statfs` f_fsid) and the inode.
struct FileKey {
    std::int32_t fsid0 = 0;
    std::int32_t fsid1 = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileKey&) const = default;
};

} // namespace sorv

template <> struct std::hash<sorv::FileKey> {
    size_t operator()(const sorv::FileKey& k) const noexcept {
        size_t h = std::hash<std::uint64_t>{}(k.inode);
        h ^= std::hash<std::uint64_t>{}(
                 (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.fsid0)) << 32) |
                 static_cast<std::uint32_t>(k.fsid1)) +
             0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

namespace sorv::PathFinder {

struct Limits {
    std::size_t maxEntries = 200000; // directory entries looked at, over all roots
    double maxSeconds = 2.0;         // wall-clock budget of one search
    int maxDepth = 8;                // folder levels below each root
};

struct Result {
    std::unordered_map<FileKey, std::string> found; // key → present path
    std::size_t entriesLooked = 0;
    bool cutShort = false; // a limit stopped the search before every tree was walked
};

/// Decides, from a folder's path and name, that the search must not enter it.
using FolderFilter = std::function<bool(std::string_view folderPath, std::string_view name)>;

/// Identity of the item at `path` itself (`lstat`, a link not followed, and `statfs`), or
/// absent when either call fails.
std::optional<FileKey> keyOf(const std::string& path);

/// Searches `roots` in order for the wanted keys and stops once all are found or a limit is
/// reached. Roots should be real paths (links resolved), so that found paths are too; a root
/// that cannot be read is passed over, and a folder reached twice is walked once. Names that
/// are not valid UTF-8 are neither matched nor entered. The roots themselves are never
/// matched, only what lies inside them.
Result locate(const std::vector<FileKey>& wanted, const std::vector<std::string>& roots,
              const Limits& limits = {}, const FolderFilter& skipFolder = {});

} // namespace sorv::PathFinder
