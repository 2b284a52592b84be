#pragma once
// The desktop Trash (the freedesktop.org Trash layout), written by us so that every step
// is one we can reason about after a crash:
//
//   1. `info/NAME.trashinfo` is created first, exclusively, naming where the item was;
//   2. the item is renamed into `files/NAME`, never replacing anything;
//   3. the path in `files/` is handed back, so the journal knows exactly where it went.
//
// A crash between 1 and 2 leaves an info file without an item, which file managers
// ignore; it can never leave an item in the Trash that nobody can put back.
//
// Which Trash: the home Trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash)
// for items on the home folder's file system; otherwise, on the item's own file system,
// `$topdir/.Trash/$uid` when `$topdir/.Trash` is a real folder with the sticky bit, else
// `$topdir/.Trash-$uid` (created with mode 0700). An item is never copied to another
// disk to be trashed: a file system without a usable Trash gives `NoTrashError`.
//
// Stateless; any thread may call these. The environment ($XDG_DATA_HOME, $HOME) is read
// on every call, so tests can point it elsewhere.

#include "platform/FileOps.h"
#include "values/DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::Trash {

/// Thrown when the item's file system has no Trash we may use. Its code is
/// `FileError::fileWriteUnknown`; `what()` is the sentence for the user.
class NoTrashError : public FileError {
  public:
    explicit NoTrashError(const std::string& path);
};

/// Moves the item at `path` (a link is moved as a link) into the Trash of its file system
/// and gives its path there. Throws `NoTrashError`, or the `FileError` of the failed step;
/// on failure the item is where it was and no info file is left behind.
[[nodiscard]] std::string trashItem(const std::string& path);

/// Whether `path` lies inside a Trash's `files` folder: the home Trash (as configured,
/// and any `.local/share/Trash`), `.Trash-$uid` and `.Trash/$uid` on other disks, and
/// any path holding "/.Trash/".
[[nodiscard]] bool isInTrash(std::string_view path);

/// Finds an item that was trashed from `originalPath` between `from` and `until` (to the
/// second, as info files record it) when its place in the Trash was never written down:
/// the Trash of that path's file system is searched, without creating anything, for info
/// files naming the path whose item is still in `files/`. Gives the newest such item's
/// path there (latest deletion date, then the newest info file), or nothing.
[[nodiscard]] std::optional<std::string> findTrashed(const std::string& originalPath, DateTime from,
                                                     DateTime until);

/// The `files` folders of the Trashes an item at `path` would go to (the home Trash for the
/// home file system, else the two forms on the item's own disk). Nothing is created.
[[nodiscard]] std::vector<std::string> filesFoldersFor(const std::string& path);

/// After an item was taken out of the Trash (or removed from it for good), removes its
/// info file, so that file managers do not list a ghost. Does nothing for a path that
/// is not directly inside a Trash's `files` folder; errors are ignored.
void forget(const std::string& trashedPath);

/// The home Trash folder ($XDG_DATA_HOME/Trash, or ~/.local/share/Trash).
[[nodiscard]] std::string homeTrash();

} // namespace sorv::Trash
