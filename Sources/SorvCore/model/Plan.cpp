/*
 * Words and counts the steps of a planned tidy for display, without changing the plan. An item's
 * line is built from its set fields, with folders shortened against the plan's root first and then
 * against the home folder. Grouping is done once with pointers into the item list, and the copying
 * form is made from that result.
 */
#include "model/Plan.h"

#include "values/PathText.h"

#include <algorithm>
#include <iterator>

namespace sorv {

namespace {

// `p` in its standard form: `p` itself when it already is (as a plan's paths are), else the
// form written into `store`.
std::string_view standard(std::string_view p, std::string& store) {
    // The result views either `p` or `store`, so both must outlive it; callers keep one store per
    // path because a second call could overwrite the first.
    if (path::isStandard(p)) return p;
    store = path::standardize(p);
    return store;
}

} // namespace

std::string Planner::display(const std::string& url, const std::string& root) {
    std::string storeP, storeR;
    const std::string_view p = standard(url, storeP);
    const std::string_view r = standard(root, storeR);
    if (p == r) return path::lastComponent(r);
    // Inside the root: the part after the root's "/".
    const size_t prefix = r == "/" ? 1 : r.size() + 1;
    // With root "/a/b" the prefix is 5, so "/a/b/c" gives "c", while "/a/bc/d" fails because p[4]
    // is "c" and not "/".
    if (p.size() > prefix && p.starts_with(r) && p[prefix - 1] == '/') return std::string(p.substr(prefix));
    const std::string home = path::standardize(path::homeDirectory());
    // A home of "/" is passed over, as the top folder itself would then show as "~".
    if (!home.empty() && home != "/") {
        if (p == home) return "~";
        if (p.compare(0, home.size() + 1, home + "/") == 0) return "~" + std::string(p.substr(home.size()));
    }
    return std::string(p);
}

std::string PlanItem::describe(const std::string& root) const {
    // Trash overrides the other fields: a move or tag also set on the item is not told.
    if (trash) return "Move to Trash";
    std::vector<std::string> parts;
    if (moveTo) {
        const std::string_view folder = path::parentView(*moveTo);
        std::string storeA, storeB;
        // Folder and name are compared apart, so a move within the same folder shows just the
        // rename, and one that keeps the name shows just the folder.
        if (standard(folder, storeA) != standard(path::parentView(item.url), storeB))
            parts.push_back("→ " + Planner::display(std::string(folder), root));
        const std::string name = path::lastComponent(*moveTo);
        if (name != item.name) parts.push_back("rename to “" + name + "”");
    }
    if (copyTo) parts.push_back("copy → " + Planner::display(path::deletingLastComponent(*copyTo), root));
    if (compressTo)
        parts.push_back("zip → " + Planner::display(path::deletingLastComponent(*compressTo), root));
    if (!addTags.empty()) {
        std::string tags;
        for (size_t i = 0; i < addTags.size(); ++i)
            tags += (i ? ", " : "") + addTags[i];
        parts.push_back("tag " + tags);
    }
    std::string line;
    for (size_t i = 0; i < parts.size(); ++i)
        line += (i ? ", " : "") + parts[i];
    return line;
}

int Plan::includedCount() const {
    int n = 0;
    for (const auto& i : items)
        n += i.include ? 1 : 0;
    return n;
}

int Plan::destructiveCount() const {
    int n = 0;
    for (const auto& i : items)
        n += (i.include && i.isDestructive()) ? 1 : 0;
    return n;
}

std::vector<PlanItem> Plan::included() const {
    std::vector<PlanItem> out;
    for (const auto& i : items)
        if (i.include) out.push_back(i);
    return out;
}

std::vector<std::pair<std::string, std::vector<const PlanItem*>>> Plan::groupedItems() const {
    std::vector<std::pair<std::string, std::vector<const PlanItem*>>> out;
    for (const auto& i : items) {
        const std::string& key = i.group.empty() ? i.ruleName : i.group;
        // Items of one group mostly follow each other: the group of the item before is tried first.
        auto it = !out.empty() && out.back().first == key
                      ? std::prev(out.end())
                      : std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == key; });
        if (it == out.end()) {
            out.emplace_back(key, std::vector<const PlanItem*>{});
            // Adding an element can reallocate the vector, which invalidates `it`, so it is taken
            // again.
            it = std::prev(out.end());
        }
        it->second.push_back(&i);
    }
    return out;
}

std::vector<std::pair<std::string, std::vector<PlanItem>>> Plan::groups() const {
    std::vector<std::pair<std::string, std::vector<PlanItem>>> out;
    for (auto& [key, members] : groupedItems()) {
        std::vector<PlanItem> copies;
        copies.reserve(members.size());
        for (const PlanItem* item : members)
            copies.push_back(*item);
        // The key can be moved out because the grouped list is a temporary of this call.
        out.emplace_back(std::move(key), std::move(copies));
    }
    return out;
}

} // namespace sorv
