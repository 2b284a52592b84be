#pragma once
// Lists the entries of an archive on disk, in-process with libarchive.
//
// Archives are hostile input. Only regular files are opened (a FIFO or device named like
// an archive is refused before it is opened), without following a link, non-blocking and
// without touching the access time. Only libarchive's built-in format readers and
// decompressors run: decompressors that would start an outside program are never enabled,
// nor is the mtree reader (it opens the files an archive names). A deadline is checked in
// every read, so a huge or slow archive ends the listing instead of the caller's wait.
//
// Names are handed over as stored; checking them is the caller's business. Stateless apart
// from a table of usable decompressors built once; any thread may call it.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace sorv::ArchiveLister {

using Deadline = std::chrono::steady_clock::time_point;

/// Calls `visit` with each entry's name (UTF-8; invalid sequences replaced by U+FFFD) and
/// whether it is a folder, in archive order, until `visit` returns false. False when the
/// archive cannot be read to its end (not a regular file, no known format, damaged, past
/// the deadline); true when every entry was visited or `visit` stopped the listing.
[[nodiscard]] bool forEachEntry(const std::string& path, Deadline deadline,
                                const std::function<bool(std::string_view name, bool isFolder)>& visit);

} // namespace sorv::ArchiveLister
