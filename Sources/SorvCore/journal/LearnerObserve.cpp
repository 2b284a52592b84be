// The learner's look at a source folder: items the user filed by hand become counters, and
// the third of a kind becomes a rule suggestion.
#include "journal/Learner.h"

#include "journal/Store.h"
#include "model/Guard.h"
#include "model/Paths.h"
#include "model/Profile.h"
#include "model/Rule.h"
#include "platform/Packages.h"
#include "platform/PathFinder.h"
#include "platform/Trash.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace sorv {

namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Entry names of a folder in listing order, hidden ones included; absent when it cannot be read.
std::optional<std::vector<std::string>> listNames(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir.get())) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    return names;
}

std::string realFolder(const std::string& p) {
    return path::resolvingSymlinks(path::standardize(p));
}

// `path` is `root` or lies inside it, both compared in lower case.
bool isWithin(const std::string& lowerPath, const std::string& lowerRoot) {
    if (lowerPath == lowerRoot) return true;
    const std::string prefix = (!lowerRoot.empty() && lowerRoot.back() == '/') ? lowerRoot : lowerRoot + "/";
    return lowerPath.size() > prefix.size() && lowerPath.compare(0, prefix.size(), prefix) == 0;
}

// Package insides are never where a user files things, and Guard refuses them anyway.
bool isPackageFolder(std::string_view, std::string_view name) {
    const std::string ext = TextKey::lower(path::pathExtension(name));
    return !ext.empty() && Packages::packageExtensions().count(ext) > 0;
}

} // namespace

void Learner::observe(const Profile& profile, DateTime now) {
    if (!enabled()) return;
    const std::string sourceURL = profile.sourceURL();
    const auto listed = listNames(sourceURL);
    if (!listed) return;

    const std::string source = realFolder(sourceURL);
    const std::string destination = realFolder(profile.destinationURL());
    const std::string home = realFolder(path::homeDirectory());
    const std::string lowerSource = TextKey::lower(source), lowerDestination = TextKey::lower(destination),
                      lowerHome = TextKey::lower(home);
    const std::unordered_set<std::string> names(listed->begin(), listed->end());
    const std::string seenKey = Learner::seenKey(profile.id);

    auto worthLookingFor = [&](const Seen& s) {
        return !names.count(path::lastComponent(s.path)) && now.since(s.at) < kSeenMaxAge;
    };

    // The walk runs before the lock, from a snapshot of the seen list, so the app's own calls
    // never wait on it. Items the snapshot did not hold count as not found.
    std::vector<FileKey> wanted;
    for (const auto& s : readList<Seen>(seenKey))
        if (worthLookingFor(s)) wanted.push_back({s.fsid0, s.fsid1, s.inode});
    const auto found = PathFinder::locate(wanted, {destination, source, home}, {}, isPackageFolder).found;

    std::lock_guard lock(m_lock);
    const auto seen = readList<Seen>(seenKey);
    Counts counts = readCounts();
    Examples examples = readExamples();
    const auto dismissedList = readList<std::string>(kDismissedKey);
    const std::unordered_set<std::string> dismissed(dismissedList.begin(), dismissedList.end());
    auto suggestions = readList<RuleSuggestion>(kSuggestionsKey);
    const std::vector<std::string> guardRoots{sourceURL, profile.destinationURL()};

    for (const auto& s : seen) {
        if (!worthLookingFor(s)) continue;
        auto hit = found.find(FileKey{s.fsid0, s.fsid1, s.inode});
        if (hit == found.end()) continue; // gone from the volume, or beyond the search
        const std::string& foundPath = hit->second;
        const std::string present =
            path::appending(Paths::resolvedFolder(path::standardize(path::deletingLastComponent(foundPath))),
                            path::lastComponent(foundPath));
        const std::string lowerPresent = TextKey::lower(present);
        const bool inside = isWithin(lowerPresent, lowerSource) || isWithin(lowerPresent, lowerDestination);
        if (present.find("/.Trash/") != std::string::npos || Trash::isInTrash(present)) continue;
        if (!inside && !isWithin(lowerPresent, lowerHome)) continue;
        if (m_store.filedBySorvane(Paths::canonical(s.path), s.at)) continue;
        const std::string folder = path::deletingLastComponent(present);
        const std::string lowerFolder = TextKey::lower(folder);
        if (lowerFolder == lowerSource) continue; // only renamed in place
        if (Guard::refusal(present, guardRoots)) continue;

        std::string label;
        if (lowerFolder != lowerDestination && isWithin(lowerFolder, lowerDestination))
            label = folder.substr(destination.size() + (destination.back() == '/' ? 0 : 1));
        else if (isWithin(lowerFolder, lowerHome))
            label = "~" + folder.substr(home.size());
        else
            continue;
        // A label that is not UTF-8 would become a move rule into the wrong folder.
        if (!path::isValidUtf8(label)) continue;

        const std::string name = path::lastComponent(s.path);
        struct Candidate {
            std::string match, value;
        };
        std::vector<Candidate> candidates;
        candidates.push_back({"name", Learner::pattern(name)});
        if (const std::string ext = TextKey::lower(path::pathExtension(name)); !ext.empty())
            candidates.push_back({"extension", ext});

        for (const auto& c : candidates) {
            if (c.match == "name" && c.value.find('*') == std::string::npos) continue; // not generalised
            const std::string key = filedByHandKey(profile.id, c.match, c.value, label);
            const std::int64_t count = ++counts[key];
            examples[key].push_back(name);
            if (count < kSuggestThreshold) continue;
            if (dismissed.count(key)) continue;
            if (std::any_of(suggestions.begin(), suggestions.end(),
                            [&](const RuleSuggestion& r) { return r.key() == key; }))
                continue;
            // A rule already files into that folder.
            const bool covered = std::any_of(profile.rules.begin(), profile.rules.end(), [&](const Rule& r) {
                return std::any_of(r.actions.begin(), r.actions.end(), [&](const RuleAction& a) {
                    return a.kind == ActionKind::move && sameText(a.value, label);
                });
            });
            if (covered) continue;
            // The more specific name suggestion for this folder is already on offer.
            if (c.match == "extension" &&
                std::any_of(suggestions.begin(), suggestions.end(), [&](const RuleSuggestion& r) {
                    return r.profileID == profile.id && r.match == "name" && sameText(r.folder, label);
                }))
                continue;
            const auto& named = examples[key];
            const std::size_t from = named.size() > kMaxExamples ? named.size() - kMaxExamples : 0;
            suggestions.push_back(RuleSuggestion{Uuid::random(), profile.id, c.match, c.value, label,
                                                 std::vector<std::string>(named.begin() + from, named.end()),
                                                 DateTime::now()});
        }
    }

    // Remember the folder as it is now, for the next look.
    std::vector<Seen> fresh;
    const std::size_t looked = std::min(listed->size(), kMaxSeen);
    for (std::size_t i = 0; i < looked; ++i) {
        const std::string& name = (*listed)[i];
        if (name.front() == '.') continue;
        const std::string itemPath = path::appending(sourceURL, name);
        if (!path::isValidUtf8(itemPath)) continue; // cannot enter JSON: it would fail the whole list
        if (auto key = PathFinder::keyOf(itemPath))
            fresh.push_back({itemPath, key->fsid0, key->fsid1, key->inode, now});
    }
    Json seenJson = Json::array();
    for (const auto& s : fresh)
        seenJson.push_back(toJson(s));
    for (auto& [key, list] : examples)
        if (list.size() > kMaxExamples)
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxExamples));

    write(seenKey, seenJson);
    write(kCountsKey, Json(counts));
    write(kExamplesKey, Json(examples));
    write(kSuggestionsKey, toJson(suggestions));
}

} // namespace sorv
