#pragma once
// The user's tags on an item, kept the way KDE keeps them: one extended attribute holding
// the tags as comma-separated UTF-8. The scan and the executor both go through here, so a
// tag the preview showed is exactly the tag that is written back after another is added.
//
// Stateless; any thread may call these. Never follows a symbolic link at the path itself.

#include "platform/FileOps.h"
#include "platform/Xattr.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorv::Tags {

inline constexpr const char* kAttribute = "user.xdg.tags";

/// The tags in an attribute value: pieces between commas, spaces and tabs trimmed (and a
/// writer's closing NUL), empty pieces dropped, order kept.
[[nodiscard]] std::vector<std::string> parse(std::string_view raw);

/// The item's tags; empty when it has none or they cannot be read. With the item's
/// attribute names at hand (`listed`), an item without tags costs no read.
[[nodiscard]] std::vector<std::string> read(const std::string& path, const Xattr::Names* listed = nullptr);

/// Replaces the item's tags (an empty list removes the attribute). Throws a `FileError`
/// when the item cannot hold tags or a tag holds a comma; nothing is written then.
void write(const std::string& path, const std::vector<std::string>& tags);

} // namespace sorv::Tags
