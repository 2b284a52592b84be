#pragma once
// The copy the engine makes when an item goes to another disk (a move across volumes,
// a copy action, a put-back across volumes), and the removal of such copies.
//
// A copy keeps what makes the item the same item to the user: permission bits, owner
// (when allowed), access and modification times to the nanosecond, and `user.*`
// extended attributes (tags, download source, date added). Folders are copied with
// everything in them; symbolic links are copied as links and never followed. Pipes,
// sockets and device files are refused before anything is opened: a pipe would block
// the run for ever, and a device's "content" is not the item.
//
// Durability: every file and folder written is flushed to the disk (`fsync`) before
// `copy` returns, so the original may be trashed or removed once the copy has been
// verified and renamed into place (flush the folder that holds it with `syncFolder`
// after that rename).
//
// Stateless; any thread may call these. Sparse files stay sparse.

#include "platform/FileOps.h"

#include <string>

namespace sorv::FileCopy {

/// Copies the item at `from` to `to`, which must not exist. Throws a `FileError` (the
/// sentence for the user as `what()`); whatever was written at `to` is then left for the
/// caller to remove (it is always a new item of ours).
void copy(const std::string& from, const std::string& to);

/// Flushes a folder's entries (for example a rename into it) to the disk. Throws a
/// `FileError` when that fails.
void syncFolder(const std::string& folder);

/// Removes an item for good, a folder with everything in it, never following a link.
/// Returns false when anything could not be removed.
bool removeItem(const std::string& path);

/// Whether the item at `path` (not following a final link) is a pipe, socket or device.
[[nodiscard]] bool isSpecialFile(const std::string& path);

/// The error for a special file, reported against `path`.
[[nodiscard]] FileError specialFileError(const std::string& path);

} // namespace sorv::FileCopy
