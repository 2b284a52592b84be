#pragma once
// The user's list of paths and name patterns that are never touched, kept in the settings
// table under "ignoreList" as {"entries": [...]}.
//
// An entry that starts with "/" or "~" is a folder or file: it and everything inside it
// are ignored, letter case ignored. Any other entry is a shell pattern matched against the
// item's name alone (both lower-cased), so "*.iso" ignores every ISO image in any folder.
// A plain value: any thread may use it.

#include "values/Json.h"

#include <functional>
#include <string>
#include <vector>

namespace sorv {

struct IgnoreList {
    std::vector<std::string> entries; // in the order the user entered them

    /// Whether the item at `url` is ignored by any entry.
    [[nodiscard]] bool ignores(const std::string& url) const;

    bool operator==(const IgnoreList&) const = default;
};

Json toJson(const IgnoreList& list);

namespace json {
/// "entries" is required; a document without it fails to decode.
template <> IgnoreList as<IgnoreList>(const Json& value);
} // namespace json

} // namespace sorv

template <> struct std::hash<sorv::IgnoreList> {
    size_t operator()(const sorv::IgnoreList& list) const noexcept;
};
