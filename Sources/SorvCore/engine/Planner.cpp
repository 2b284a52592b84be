#include "engine/Planner.h"

#include "engine/Placer.h"
#include "engine/Scanner.h"
#include "model/EngineErrors.h"
#include "model/Guard.h"
#include "model/IgnoreList.h"
#include "model/Matcher.h"
#include "model/Paths.h"
#include "model/Safety.h"
#include "platform/CloudDrives.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_map>

namespace sorv::Planner {

namespace {

std::string curlyQuoted(std::string_view s) {
    return "\u201c" + std::string(s) + "\u201d";
}

// The text with its first character in lower case ("Because You moved…" → "because You moved…").
std::string lowerFirst(std::string_view text) {
    if (text.empty()) return {};
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const int32_t firstLength = U16_LENGTH(u.char32At(0));
    icu::UnicodeString first = u.tempSubString(0, firstLength);
    first.toLower(icu::Locale::getRoot());
    std::string out;
    (first + u.tempSubString(firstLength)).toUTF8String(out);
    return out;
}

std::string recentReason(std::int64_t days) {
    return "New: added in the last " + (days == 1 ? std::string("day") : std::to_string(days) + " days") +
           ", so it stays for now";
}

std::string unmatchedReason(FileKind kind) {
    switch (kind) {
    case FileKind::folder:
        return "Folders stay put unless the \u201cFolders\u201d rule is on";
    case FileKind::alias:
        return "Aliases stay put unless the \u201cAliases\u201d rule is on";
    default:
        return "No rule is on for this kind of item";
    }
}

// A rename result that is no name of its own: the item keeps its name.
bool isNoName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos;
}

bool isAutomatic(RunTrigger trigger) {
    return trigger == RunTrigger::watch || trigger == RunTrigger::schedule;
}

} // namespace

namespace {

// What the scanner left out of the items it handed over: the paths of those it listed as
// skipped and of those it left out quietly.
struct LeftOut {
    const std::vector<SkippedItem>& listed;
    const std::vector<std::string>& quiet;
};

// The whole build. Items are copied into the plan from `items`, or moved out of `consumed`
// when the caller hands them over (the same list), which halves the memory of large plans.
Plan buildFrom(const Profile& profile, const std::vector<FileItem>& items, std::vector<FileItem>* consumed,
               const std::vector<Lesson>& lessons, const std::unordered_set<std::string>& cantMove,
               RunTrigger trigger, DateTime now, const LeftOut* leftOut = nullptr) {
    // Every destination folder below the source would list the source again for markers.
    const CloudDrives::MarkerScope markers;
    std::unordered_set<std::string> leaveAlone; // canonical paths, lower case
    std::vector<const Lesson*> keepOut;
    for (const auto& lesson : lessons) {
        if (lesson.kind == Lesson::Kind::leaveAlone)
            leaveAlone.insert(TextKey::lower(lesson.pattern));
        else
            keepOut.push_back(&lesson);
    }

    const std::string destination = path::standardize(profile.destinationURL());
    const std::string source = path::standardize(profile.sourceURL());
    Plan plan;
    plan.profileID = profile.id;
    plan.profileName = profile.name;
    plan.source = source;
    plan.root =
        profile.options.datedOutputFolder ? path::appending(destination, datedFolderName(now)) : destination;
    plan.options = profile.options;
    plan.createdAt = DateTime::now();

    std::vector<const Rule*> enabled;
    std::vector<Matcher::Prepared> matchers; // one per enabled rule, same order
    for (const auto& rule : profile.rules)
        if (rule.enabled) {
            enabled.push_back(&rule);
            matchers.emplace_back(rule, now);
        }

    const bool automatic = isAutomatic(trigger);
    const double settle = automatic ? static_cast<double>(profile.automation.settleSeconds) : 0.0;
    const std::vector<std::string> roots{source, destination};
    const std::int64_t recentDays = profile.options.leaveRecentDays;
    // Items added after this moment are left alone as recent (no cut-off when the days are off).
    const bool leavesRecent = recentDays >= 1;
    const DateTime recentCutoff =
        leavesRecent
            ? calendarDaysBefore(now, static_cast<int>(std::min<std::int64_t>(recentDays, 1'000'000)))
            : now;

    Placer placer({.root = plan.root,
                   .onClash = profile.options.onClash,
                   .automatic = automatic,
                   .allowTrash = profile.automation.allowTrash,
                   .protectionRoots = roots,
                   .cantMove = cantMove});
    if (profile.options.onClash == ClashPolicy::replaceIfOlder) {
        // Only an item outside this tidy may be pushed into the Trash: every scanned item is
        // either moved by it (a later rule may take the one in the way) or kept as it is.
        for (const FileItem& item : items)
            placer.spare(item.url);
        if (leftOut) {
            for (const SkippedItem& skipped : leftOut->listed)
                placer.spare(skipped.url);
            for (const std::string& quiet : leftOut->quiet)
                placer.spare(quiet);
        }
    }
    std::unordered_map<std::string, int> counters; // by rule id
    Guard::Checker guard(roots);
    plan.items.reserve(items.size());

    for (size_t index = 0; index < items.size(); ++index) {
        const FileItem& item = items[index];
        auto skip = [&](std::string reason) { plan.skipped.push_back({item.url, std::move(reason)}); };

        if (auto refusal = guard.refusal(item.url)) {
            skip("Protected: " + *refusal);
            continue;
        }
        if (!leaveAlone.empty()) {
            const std::string canonical =
                path::appending(Paths::resolvedFolder(path::deletingLastComponent(item.url)), item.name);
            if (leaveAlone.contains(TextKey::lower(canonical))) {
                skip("You chose to always leave this alone");
                continue;
            }
        }
        if (leavesRecent) {
            const auto added = item.dateAdded ? item.dateAdded : item.dateCreated;
            if (added && *added > recentCutoff) {
                ++plan.leftRecent;
                skip(recentReason(recentDays));
                continue;
            }
        }
        if (settle > 0) {
            std::optional<DateTime> latest = item.dateModified;
            if (item.dateAdded && (!latest || *item.dateAdded > *latest)) latest = item.dateAdded;
            // A date in the future (a skewed clock, an unpacked archive) is not "moments ago":
            // counting it as still arriving would put the item off for ever.
            if (latest) {
                const double age = now.since(*latest);
                if (age >= 0 && age < settle) {
                    ++plan.stillArriving;
                    continue;
                }
            }
        }
        const auto found = std::find_if(matchers.begin(), matchers.end(),
                                        [&](const Matcher::Prepared& m) { return m.matches(item); });
        if (found == matchers.end()) {
            ++plan.unmatched;
            skip(unmatchedReason(item.kind));
            continue;
        }
        const Rule& rule = *enabled[static_cast<size_t>(found - matchers.begin())];
        if (!keepOut.empty()) {
            const std::string canonical = Paths::canonical(item.url);
            const auto blocking = std::find_if(keepOut.begin(), keepOut.end(), [&](const Lesson* lesson) {
                return lesson->blocks(canonical, item.name, rule.name, profile.id);
            });
            if (blocking != keepOut.end()) {
                skip("Learned: " + lowerFirst((*blocking)->because) + ", so " + curlyQuoted(rule.name) +
                     " leaves items like this alone (Settings \u203a Learned)");
                continue;
            }
        }
        if (automatic && rule.trashes() && !profile.automation.allowTrash) {
            skip(curlyQuoted(rule.name) + " moves to Trash, which only happens when you tidy by hand");
            continue;
        }

        // Taken by the rule: its actions, in order, shape the candidate.
        const int counter = ++counters[rule.id.text()];
        const DateTime date = item.tokenDate(profile.options.tokenDate);
        const TokenValues values = tokenValues(item);
        Placer::Candidate c;
        c.item.ruleID = rule.id;
        c.item.ruleName = rule.name;
        c.item.group = rule.builtIn ? std::string(folderName(*rule.builtIn)) : rule.name;
        c.item.include = true;
        c.targetFolder = path::deletingLastComponent(item.url);
        c.name = item.name;
        for (const RuleAction& action : rule.actions) {
            switch (action.kind) {
            case ActionKind::move: {
                const std::string pattern =
                    rule.builtIn ? folderTemplate(profile.options.layout, action.value) : action.value;
                c.targetFolder = folder(pattern, plan.root, values, date, counter);
                c.placing = true;
                break;
            }
            case ActionKind::copy:
                c.item.copyTo =
                    path::appending(folder(action.value, plan.root, values, date, counter), c.name);
                break;
            case ActionKind::rename: {
                std::string expanded = expand(action.value, values, date, counter);
                std::replace(expanded.begin(), expanded.end(), '/', '-');
                const std::string result(TextKey::trimBlanks(expanded));
                if (!isNoName(result)) {
                    c.name = result;
                    if (!item.ext.empty() && (!item.isDirectory || item.isPackage)) c.name += "." + item.ext;
                }
                c.placing = true;
                break;
            }
            case ActionKind::trash:
                c.item.trash = true;
                c.trash = true;
                break;
            case ActionKind::tag: {
                const std::string tag(TextKey::trimBlanks(action.value));
                if (!tag.empty() && std::find(item.tags.begin(), item.tags.end(), tag) == item.tags.end() &&
                    std::find(c.item.addTags.begin(), c.item.addTags.end(), tag) == c.item.addTags.end())
                    c.item.addTags.push_back(tag);
                break;
            }
            case ActionKind::compress: {
                const std::string value(TextKey::trimBlanks(action.value));
                const std::string where =
                    value.empty() ? c.targetFolder : folder(value, plan.root, values, date, counter);
                c.item.compressTo = path::appending(where, path::deletingPathExtension(c.name) + ".zip");
                break;
            }
            }
        }

        const std::string url = item.url;
        c.item.item = consumed ? std::move((*consumed)[index]) : item;
        auto outcome = placer.place(std::move(c));
        if (auto* planned = std::get_if<PlanItem>(&outcome))
            plan.items.push_back(std::move(*planned));
        else if (auto* refused = std::get_if<Placer::Refused>(&outcome))
            plan.skipped.push_back({url, std::move(refused->reason)});
        else
            ++plan.alreadyInPlace;
    }
    return plan;
}

} // namespace

Plan build(const Profile& profile, const std::vector<FileItem>& items, const std::vector<Lesson>& lessons,
           const std::unordered_set<std::string>& cantMove, RunTrigger trigger, DateTime now) {
    return buildFrom(profile, items, nullptr, lessons, cantMove, trigger, now);
}

Plan build(const Profile& profile, std::vector<FileItem>&& items, const std::vector<Lesson>& lessons,
           const std::unordered_set<std::string>& cantMove, RunTrigger trigger, DateTime now) {
    Plan plan = buildFrom(profile, items, &items, lessons, cantMove, trigger, now);
    items.clear();
    return plan;
}

Plan plan(const Profile& profile, const IgnoreList& ignore, const std::vector<Lesson>& lessons,
          const std::unordered_set<std::string>& cantMove, RunTrigger trigger, DateTime now,
          const std::function<bool()>& isCancelled) {
    // The source, the destination and then each planned folder look through the same folders.
    const CloudDrives::MarkerScope markers;
    const std::string source = path::standardize(profile.sourceURL());
    const FolderCheck sourceCheck = Safety::check(source);
    if (sourceCheck.isProtected()) throw SorvError::protectedFolder(sourceCheck.text);
    const std::string destination = path::standardize(profile.destinationURL());
    const FolderCheck destinationCheck = Safety::check(destination);
    if (destinationCheck.isProtected())
        throw SorvError::protectedFolder("The destination can\u2019t be used. " + destinationCheck.text);

    std::vector<std::string> quiet;
    ScanResult scan = Scanner::scan(profile, ignore, isCancelled, &quiet);
    const LeftOut leftOut{scan.skipped, quiet};
    Plan result = buildFrom(profile, scan.items, &scan.items, lessons, cantMove, trigger, now, &leftOut);
    scan.items.clear();
    scan.skipped.insert(scan.skipped.end(), std::make_move_iterator(result.skipped.begin()),
                        std::make_move_iterator(result.skipped.end()));
    result.skipped = std::move(scan.skipped);
    result.quietSkipped += scan.quietSkipped;
    if (sourceCheck.verdict == FolderCheck::Verdict::cloud)
        result.warning = sourceCheck.text;
    else if (destinationCheck.verdict == FolderCheck::Verdict::cloud)
        result.warning = destinationCheck.text;
    return result;
}

} // namespace sorv::Planner
