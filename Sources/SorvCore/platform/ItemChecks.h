#pragma once
// Questions about items on the disk that the executor, the undoer and the journal's
// settling all ask: what an item is (its identity), whether two items hold the same thing,
// and whether an item came into being within a stretch of time. Nothing here changes the
// disk. Safe to call from any thread.

#include "values/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct stat;
struct statx;

namespace sorv::ItemChecks {

/// An item's identity for the journal and the plan: "device:inode:type", then what tells
/// this item from a later one given the same inode: ":" and the birth time
/// ("seconds.nanoseconds") where the file system keeps one; else ":g" and the inode's
/// generation number where the file system keeps one (ext2, ext3, and ext4 with small
/// inodes); else, for a regular file, ":m" and its modification time, which at least shows
/// whether the file was written since. On a disk whose inode numbers do not last, ":n"
/// (with a file's modification time), and the number is not compared. The size of a
/// regular file. The type letter is f
/// (file), d (folder), l (link), p (pipe), s (socket), c or b (device).
struct Identity {
    std::string id;
    std::optional<std::int64_t> size;
    bool operator==(const Identity&) const = default;
};

/// What one look at an item (not following a final link) tells: everything the checks
/// before and after an operation need, so that an operation asks the disk once.
struct Status {
    Identity identity;
    unsigned type = 0;            // the file type bits of the mode (S_IFREG, S_IFDIR, S_IFLNK…)
    std::uint64_t device = 0;     // the disk the item is on
    std::optional<DateTime> born; // birth time, where the file system records one
    [[nodiscard]] bool isSymlink() const;
    [[nodiscard]] bool isDirectory() const;
};

/// How an item found now compares with one recorded before.
enum class Sameness {
    same,        // the same item
    otherType,   // another kind of item (a folder where a file was, a link…)
    otherItem,   // another item of the same kind
    reusedInode, // another item that was given the recorded item's freed inode
    cannotTell,  // the same inode, written since; nothing on its disk tells whether it is
                 // the recorded file changed or another file given its inode
};

/// The type letter of an identity text; '?' when it holds none (an older record).
[[nodiscard]] char typeOf(std::string_view id);

/// Compares the identity an item has now with one recorded as `recordedId` (and
/// `recordedSize`). Records from before types and birth times were kept ("device:inode")
/// are compared on what they hold: a recorded size says the item was a regular file.
[[nodiscard]] Sameness compare(std::string_view recordedId, std::optional<std::int64_t> recordedSize,
                               const Identity& now);

/// Above this size a copy is verified by its size alone.
inline constexpr std::int64_t kHashLimit = 512'000'000;

/// The item's status from one `statx` (not following a final link); absent when it cannot
/// be read (nothing there, or no way to look).
[[nodiscard]] std::optional<Status> status(const std::string& path);
/// The item's identity (not following a final link); absent when it cannot be read.
[[nodiscard]] std::optional<Identity> identity(const std::string& path);
/// The identity in what one `statx` (with the basic fields and the birth time) of `path`
/// told; the path is opened only where the file system keeps no birth time.
[[nodiscard]] Identity identityOf(const struct statx& status, const std::string& path);
/// The generation number of the inode at `path` (regular files and folders only, never
/// following a final link); absent where the file system keeps none.
[[nodiscard]] std::optional<std::uint32_t> generation(const std::string& path, unsigned type);
/// Whether inode numbers on the disk `device` (where `path` lies) keep naming one item.
/// They do not on disks a program runs (FUSE), which number items as they are looked up.
[[nodiscard]] bool inodesLast(const std::string& path, std::uint64_t device);
/// The text of the link at `path`; absent when it is not a link.
[[nodiscard]] std::optional<std::string> linkText(const std::string& path);
[[nodiscard]] bool isSymlink(const std::string& path);
/// The two paths name the same file-system object (not following final links). On a disk
/// whose inode numbers do not last: two spellings of one name in one folder whose type,
/// size and modification time agree.
[[nodiscard]] bool isSameFile(const std::string& a, const std::string& b);
/// A copy matches the item it was made from: links by their target text, folders by
/// their total size, files by size and (up to `kHashLimit` bytes) SHA-256.
[[nodiscard]] bool sameContent(const std::string& a, const std::string& b);
/// The two items hold the same thing all the way down: the same type; links with the
/// same target text; folders with the same names inside, each compared so; files of
/// the same size and SHA-256, whatever their size. Reads everything: meant for
/// deciding whether an item may go for good, not for routine verification.
[[nodiscard]] bool sameTree(const std::string& a, const std::string& b);
/// The item at `path` (not following a final link) was made, or last changed, between
/// `from` and `until`, going by its change time with a margin of two seconds either
/// side for file times taken from a coarser clock. An item the user already had
/// before a run began fails this for the run's start.
[[nodiscard]] bool changedBetween(const std::string& path, DateTime from, DateTime until);

/// Walks everything below the folder `url` without following links; calls `visit` with
/// each entry's status (nullptr when it cannot be read). `visit` returns false to stop.
/// False when the walk cannot start (not a readable folder).
bool walkBelow(const std::string& url, const std::function<bool(const struct stat*)>& visit);
/// The total size of the files below a folder (0 when it cannot be read).
[[nodiscard]] std::int64_t folderSize(const std::string& url);

} // namespace sorv::ItemChecks
