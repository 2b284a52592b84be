/*
 * Tests a path against the user's entries, stopping at the first that fits, and converts the list
 * to and from JSON. The item's standardized path and its lowered name are each made only when an
 * entry first needs them.
 */
#include "model/IgnoreList.h"

#include "model/Glob.h"
#include "model/Safety.h"
#include "values/PathText.h"
#include "values/TextKey.h"

namespace sorv {

bool IgnoreList::ignores(const std::string& url) const {
    std::string itemPath, name;
    bool nameLowered = false;
    for (const auto& raw : entries) {
        const std::string_view entry = TextKey::trimBlanks(raw);
        // The call to front() below needs at least one character.
        if (entry.empty()) continue;
        if (entry.front() == '/' || entry.front() == '~') {
            const std::string root = path::standardize(path::expandTilde(entry));
            // An empty itemPath means not worked out yet, so later path entries reuse it.
            if (itemPath.empty()) itemPath = path::standardize(url);
            if (Safety::isUnder(itemPath, root)) return true;
            continue;
        }
        if (!nameLowered) {
            name = TextKey::lower(path::lastComponent(url));
            nameLowered = true;
        }
        if (Glob::matches(TextKey::lower(entry), name)) return true;
    }
    return false;
}

Json toJson(const IgnoreList& list) {
    Json entries = Json::array();
    for (const auto& e : list.entries)
        entries.push_back(e);
    return Json{{"entries", entries}};
}

namespace json {
template <> IgnoreList as<IgnoreList>(const Json& value) {
    const Json& obj = object(value);
    auto it = obj.find("entries");
    // A null list is refused just like an absent one.
    if (it == obj.end() || it->is_null()) throw JsonError("The key \u201centries\u201d is missing.");
    return IgnoreList{arrayOf<std::string>(*it)};
}
} // namespace json

} // namespace sorv

size_t std::hash<sorv::IgnoreList>::operator()(const sorv::IgnoreList& list) const noexcept {
    size_t h = std::hash<size_t>{}(list.entries.size());
    // Each step builds on the last, so the order of entries counts, as it does in ==.
    for (const auto& e : list.entries)
        h = (h ^ std::hash<std::string>{}(e)) * 1099511628211ull;
    return h;
}
