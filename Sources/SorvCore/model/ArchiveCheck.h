#pragma once
// Whether an archive's contents already lie unpacked in a folder beside it ("Photos.zip"
// next to "Photos" or "Photos 2"), which lets a rule clear away archives the user has
// already opened.
//
// The archive is listed in-process (platform/ArchiveLister.h) with a 10-second limit, and
// each answer is kept for 5 seconds per archive path and modification time, so the many
// rules of one preview list an archive once. Listings with an absolute name, a ".."
// component or more than 20,000 file entries are refused whole, before any name is joined
// to a folder path. Never throws: every failure answers false. Any thread may call these.

#include "values/ShortMemo.h"

#include <optional>
#include <string>
#include <vector>

namespace sorv::ArchiveCheck {

inline constexpr std::size_t kMaxEntries = 20000;
inline constexpr double kTimeLimitSeconds = 10.0;

/// The process-wide memo of answers (5 seconds).
ShortMemo& memo();

/// Whether every file entry of the archive at `url` exists in a candidate folder beside it.
[[nodiscard]] bool hasUnpackedCopy(const std::string& url);

/// The archive's file entries as relative paths, in archive order, without folder entries
/// and the desktop's own files ("__MACOSX/…", ".DS_Store", "._…"); absent when it cannot be
/// listed within `timeLimitSeconds` or the listing is refused. An archive without file
/// entries gives an empty list.
[[nodiscard]] std::optional<std::vector<std::string>> list(const std::string& url,
                                                           double timeLimitSeconds = kTimeLimitSeconds);

} // namespace sorv::ArchiveCheck
