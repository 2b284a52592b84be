#pragma once
// The ZIP archive of a compress action, written in-process.
//
// Entry names are relative: "Folder/…" when the folder itself is kept as the archive's
// top entry, the item's own name otherwise. Links are stored as links and never followed,
// so nothing outside the item can end up in the archive. Pipes, sockets and devices
// cannot be archived and fail the whole archive.
//
// Stateless; any thread may call it. Blocks while the archive is written.

#include <string>

namespace sorv::Zip {

/// Writes a ZIP archive of the item at `source` to `archive`, which must not exist.
/// With `keepParent` (a real folder) every entry starts with the folder's name; otherwise
/// the archive holds the item under its own name. Throws a `FileError` of code
/// `fileWriteUnknown` whose `what()` is "Couldn’t make the ZIP. " and the reason; a
/// partly written archive is then left at `archive` for the caller to remove.
void create(const std::string& source, const std::string& archive, bool keepParent);

} // namespace sorv::Zip
