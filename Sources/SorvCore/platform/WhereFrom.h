#pragma once
// Where an item was downloaded from, as browsers and download tools record it in the
// item's extended attributes ("user.xdg.origin.url", then "user.xdg.referrer.url").
//
// These texts were written by whoever served or saved the file: they are read with a size
// bound, kept only when they are valid UTF-8, and reduced to a bare host before they can
// name anything (folder tokens use `host`, never the whole address, which may carry
// credentials in its query). Stateless; any thread may call these.

#include "platform/Xattr.h"

#include <optional>
#include <string>
#include <vector>

namespace sorv::WhereFrom {

inline constexpr const char* kOriginAttribute = "user.xdg.origin.url";
inline constexpr const char* kReferrerAttribute = "user.xdg.referrer.url";
/// Attribute values outside 1 ... kMaxBytes bytes are ignored.
inline constexpr std::size_t kMaxBytes = 999999;

/// The download sources of the item at `url` (its own link is not followed): the origin,
/// then the referring page, those that are present; empty when there are none. With the
/// item's attribute names at hand (`listed`), only the attributes it holds are read.
[[nodiscard]] std::vector<std::string> read(const std::string& url, const Xattr::Names* listed = nullptr);

/// The host of the first source that is an address with a host, with one leading "www."
/// removed (case-sensitive); absent when no source has one.
[[nodiscard]] std::optional<std::string> host(const std::vector<std::string>& sources);

} // namespace sorv::WhereFrom
