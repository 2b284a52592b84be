#pragma once
// Writes an item's date added, so that an item put back by Undo counts as added when it
// was first added, not when it came back.
//
// Linux keeps no date added. The system keeps its own in the attribute
// "user.sorvane.added" as "<seconds> <nanoseconds> <device>:<inode>", the last part naming
// the folder the item was in when the date was written: the date counts only while the
// item is still in that folder (`FileItem::read` checks this), so a copy or a later move
// elsewhere falls back to the status-change time. Stateless; any thread may call it.

#include "values/DateTime.h"

#include <optional>
#include <string>

namespace sorv::FileDates {

inline constexpr const char* kAddedAttribute = "user.sorvane.added";

/// Records `date` as the date added of the item at `url` (a link itself, never its
/// target). False, with the item unchanged, when the date is not finite or does not fit
/// whole seconds in 64 bits, or the attribute cannot be written (links, file systems
/// without user attributes).
[[nodiscard]] bool setAdded(const std::string& url, DateTime date);
/// The same for an item whose folder's device and inode the caller already knows.
[[nodiscard]] bool setAdded(const std::string& url, DateTime date, unsigned long long folderDevice,
                            unsigned long long folderInode);

/// The date recorded by `setAdded` for an item whose folder has the given device and inode;
/// absent when there is none, it is malformed, or it was written in another folder.
[[nodiscard]] std::optional<DateTime> recordedAdded(const std::string& url, unsigned long long folderDevice,
                                                    unsigned long long folderInode);

} // namespace sorv::FileDates
