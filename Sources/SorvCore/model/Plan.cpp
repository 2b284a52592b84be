#include "model/Plan.h"

#include "values/PathText.h"

#include <algorithm>
#include <iterator>

namespace sorv {

std::string Planner::display(const std::string& url, const std::string& root) {
    const std::string p = path::standardize(url);
    const std::string r = path::standardize(root);
    if (p == r) return path::lastComponent(r);
    const std::string prefix = r == "/" ? "/" : r + "/";
    if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0) return p.substr(prefix.size());
    const std::string home = path::standardize(path::homeDirectory());
    if (!home.empty() && home != "/") {
        if (p == home) return "~";
        if (p.compare(0, home.size() + 1, home + "/") == 0) return "~" + p.substr(home.size());
    }
    return p;
}

std::string PlanItem::describe(const std::string& root) const {
    if (trash) return "Move to Trash";
    std::vector<std::string> parts;
    if (moveTo) {
        const std::string folder = path::deletingLastComponent(*moveTo);
        if (path::standardize(folder) != path::standardize(path::deletingLastComponent(item.url)))
            parts.push_back("→ " + Planner::display(folder, root));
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
        out.emplace_back(std::move(key), std::move(copies));
    }
    return out;
}

} // namespace sorv
