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
#include "values/LocalTime.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <variant>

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

// One build: the setup's lessons, rules and cut-offs prepared once, then each item decided
// in scan order by the first test that applies.
class Build {
  public:
    Build(const Profile& profile, const std::vector<Lesson>& lessons,
          const std::unordered_set<std::string>& cantMove, RunTrigger trigger, DateTime now)
        : m_profile(profile), m_now(now), m_automatic(isAutomatic(trigger)),
          m_settle(m_automatic ? static_cast<double>(profile.automation.settleSeconds) : 0.0),
          m_recentDays(profile.options.leaveRecentDays), m_leavesRecent(m_recentDays >= 1),
          // Counted back the way the rules' day thresholds count, so that "added in the last
          // day" means one thing in both, also inside the repeated hour of an autumn clock change.
          m_recentCutoff(m_leavesRecent
                             ? LocalTime::before(now, LocalTime::Unit::days,
                                                 std::min<std::int64_t>(m_recentDays, 1'000'000))
                                   .value_or(now.adding(-86400.0 * static_cast<double>(m_recentDays)))
                             : now),
          m_plan(emptyPlan(profile, now)), m_roots{m_plan.source,
                                                   path::standardize(profile.destinationURL())},
          m_placer({.root = m_plan.root,
                    .onClash = profile.options.onClash,
                    .automatic = m_automatic,
                    .allowTrash = profile.automation.allowTrash,
                    .protectionRoots = m_roots,
                    .cantMove = cantMove}),
          m_guard(m_roots), m_deferring(profile.options.onClash == ClashPolicy::replaceIfOlder) {
        for (const auto& lesson : lessons) {
            if (lesson.kind == Lesson::Kind::leaveAlone)
                m_leaveAlone.insert(TextKey::lower(lesson.pattern));
            else
                m_keepOut.push_back(&lesson);
        }
        for (const auto& rule : profile.rules)
            if (rule.enabled) {
                m_enabled.push_back(&rule);
                m_matchers.emplace_back(rule, now);
            }
    }

    // Under "replace if older", what the scan left out is never pushed into the Trash: the
    // ignore list, still-running downloads, cloud placeholders, what it leaves out quietly.
    void spareLeftOut(const LeftOut* leftOut) {
        if (!m_deferring || !leftOut) return;
        for (const SkippedItem& skipped : leftOut->listed)
            m_placer.spare(skipped.url);
        for (const std::string& quiet : leftOut->quiet)
            m_placer.spare(quiet);
    }

    void reserve(size_t count) { m_plan.items.reserve(count); }

    // Decides one item. When a rule takes it, the plan holds a copy, or the item itself
    // moved out of `owned` (which is then the same item).
    void add(const FileItem& item, FileItem* owned) {
        const Verdict verdict = ruleFor(item);
        if (!verdict.rule) {
            // Left alone by a test that protects it (an item no rule takes is fair game).
            if (m_deferring && !verdict.unmatched) m_placer.spare(item.url);
            return;
        }
        Placer::Candidate c = candidate(*verdict.rule, item);
        c.item.item = owned ? std::move(*owned) : item;
        if (!m_deferring) {
            place(std::move(c));
            return;
        }
        // The tidy acts on it, so no other item may replace it; one it leaves just as it is
        // may be replaced.
        if (!Placer::leavesUntouched(c)) m_placer.spare(c.item.item.url);
        m_pending.emplace_back(std::make_unique<Placer::Candidate>(std::move(c)));
    }

    // The plan, once every item was added. Deferred items are placed now, in scan order.
    Plan take() {
        for (auto& pending : m_pending) {
            if (auto* skipped = std::get_if<SkippedItem>(&pending))
                m_plan.skipped.push_back(std::move(*skipped));
            else
                place(std::move(*std::get<std::unique_ptr<Placer::Candidate>>(pending)));
        }
        m_pending.clear();
        return std::move(m_plan);
    }

  private:
    static Plan emptyPlan(const Profile& profile, DateTime now) {
        const std::string destination = path::standardize(profile.destinationURL());
        Plan plan;
        plan.profileID = profile.id;
        plan.profileName = profile.name;
        plan.source = path::standardize(profile.sourceURL());
        plan.root = profile.options.datedOutputFolder ? path::appending(destination, datedFolderName(now))
                                                      : destination;
        plan.options = profile.options;
        plan.createdAt = DateTime::now();
        return plan;
    }

    void skip(const FileItem& item, std::string reason) {
        if (m_deferring)
            m_pending.emplace_back(SkippedItem{item.url, std::move(reason)});
        else
            m_plan.skipped.push_back({item.url, std::move(reason)});
    }

    // How the tests before the rule's actions settled an item: the rule that takes it, or
    // none (recorded in the plan), and then whether that was because no rule matched.
    struct Verdict {
        const Rule* rule = nullptr;
        bool unmatched = false;
    };

    Verdict ruleFor(const FileItem& item) {
        if (auto refusal = m_guard.refusal(item.url)) {
            skip(item, "Protected: " + *refusal);
            return {};
        }
        if (!m_leaveAlone.empty()) {
            const std::string canonical =
                path::appending(Paths::resolvedFolder(path::deletingLastComponent(item.url)), item.name);
            if (m_leaveAlone.contains(TextKey::lower(canonical))) {
                skip(item, "You chose to always leave this alone");
                return {};
            }
        }
        if (m_leavesRecent) {
            const auto added = item.dateAdded ? item.dateAdded : item.dateCreated;
            if (added && *added > m_recentCutoff) {
                ++m_plan.leftRecent;
                skip(item, recentReason(m_recentDays));
                return {};
            }
        }
        if (stillArriving(item)) {
            ++m_plan.stillArriving;
            return {};
        }
        const auto found = std::find_if(m_matchers.begin(), m_matchers.end(),
                                        [&](const Matcher::Prepared& m) { return m.matches(item); });
        if (found == m_matchers.end()) {
            ++m_plan.unmatched;
            skip(item, unmatchedReason(item.kind));
            return {.unmatched = true};
        }
        const Rule& rule = *m_enabled[static_cast<size_t>(found - m_matchers.begin())];
        if (!m_keepOut.empty()) {
            const std::string canonical = Paths::canonical(item.url);
            const auto blocking = std::find_if(m_keepOut.begin(), m_keepOut.end(), [&](const Lesson* lesson) {
                return lesson->blocks(canonical, item.name, rule.name, m_profile.id);
            });
            if (blocking != m_keepOut.end()) {
                skip(item, "Learned: " + lowerFirst((*blocking)->because) + ", so " + curlyQuoted(rule.name) +
                               " leaves items like this alone (Settings \u203a Learned)");
                return {};
            }
        }
        if (m_automatic && rule.trashes() && !m_profile.automation.allowTrash) {
            skip(item, curlyQuoted(rule.name) + " moves to Trash, which only happens when you tidy by hand");
            return {};
        }
        return {.rule = &rule};
    }

    bool stillArriving(const FileItem& item) const {
        if (m_settle <= 0) return false;
        std::optional<DateTime> latest = item.dateModified;
        if (item.dateAdded && (!latest || *item.dateAdded > *latest)) latest = item.dateAdded;
        // A date in the future (a skewed clock, an unpacked archive) is not "moments ago":
        // counting it as still arriving would put the item off for ever.
        if (!latest) return false;
        const double age = m_now.since(*latest);
        return age >= 0 && age < m_settle;
    }

    // The candidate the rule's actions, in order, shape.
    Placer::Candidate candidate(const Rule& rule, const FileItem& item) {
        const Profile& profile = m_profile;
        const std::string& root = m_plan.root;
        const int counter = ++m_counters[rule.id];
        const DateTime date = item.tokenDate(profile.options.tokenDate);
        const TokenValues values = tokenValues(item);
        Placer::Candidate c;
        c.item.ruleID = rule.id;
        c.item.ruleName = rule.name;
        c.item.group = rule.builtIn ? std::string(folderName(*rule.builtIn)) : rule.name;
        c.item.include = true;
        // A move first sets the folder itself; the item's own folder is worked out only when
        // another action may ask for it first.
        if (rule.actions.empty() || rule.actions.front().kind != ActionKind::move)
            c.targetFolder = path::deletingLastComponent(item.url);
        c.name = item.name;
        for (const RuleAction& action : rule.actions) {
            switch (action.kind) {
            case ActionKind::move: {
                const std::string& pattern = rule.builtIn ? templateOf(action) : action.value;
                c.targetFolder = folder(pattern, root, values, date, counter);
                c.placing = true;
                break;
            }
            case ActionKind::copy:
                c.item.copyTo = path::appending(folder(action.value, root, values, date, counter), c.name);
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
                    value.empty() ? c.targetFolder : folder(value, root, values, date, counter);
                c.item.compressTo = path::appending(where, path::deletingPathExtension(c.name) + ".zip");
                break;
            }
            }
        }
        return c;
    }

    // A built-in rule's folder pattern under the setup's layout, made once per action.
    const std::string& templateOf(const RuleAction& action) {
        auto it = m_templates.find(&action);
        if (it == m_templates.end())
            it = m_templates.emplace(&action, folderTemplate(m_profile.options.layout, action.value)).first;
        return it->second;
    }

    // Placing the candidate and handling name clashes is the Placer's work.
    void place(Placer::Candidate&& c) {
        auto outcome = m_placer.place(std::move(c)); // a refused candidate keeps its item
        if (auto* planned = std::get_if<PlanItem>(&outcome))
            m_plan.items.push_back(std::move(*planned));
        else if (auto* refused = std::get_if<Placer::Refused>(&outcome))
            m_plan.skipped.push_back({std::move(c.item.item.url), std::move(refused->reason)});
        else
            ++m_plan.alreadyInPlace;
    }

    const Profile& m_profile;
    const DateTime m_now;
    const bool m_automatic;
    const double m_settle;
    const std::int64_t m_recentDays;
    // Items added after the cut-off are left alone as recent (no cut-off when the days are off).
    const bool m_leavesRecent;
    const DateTime m_recentCutoff;
    Plan m_plan;
    const std::vector<std::string> m_roots; // the source and the destination
    Placer m_placer;
    Guard::Checker m_guard;
    std::unordered_set<std::string> m_leaveAlone; // canonical paths, lower case
    std::vector<const Lesson*> m_keepOut;
    std::vector<const Rule*> m_enabled;
    std::vector<Matcher::Prepared> m_matchers; // one per enabled rule, same order
    std::unordered_map<Uuid, int> m_counters;  // by rule id
    std::unordered_map<const RuleAction*, std::string> m_templates;
    // Under "replace if older" every item is decided before any is placed: whether a newer
    // item may push the one in its way into the Trash depends on what this tidy does with
    // that one, which may come later in scan order. Until then the plan's entries wait here.
    const bool m_deferring;
    std::vector<std::variant<SkippedItem, std::unique_ptr<Placer::Candidate>>> m_pending;
};

// The whole build. Items are copied into the plan from `items`, or moved out of `consumed`
// when the caller hands them over (the same list), which halves the memory of large plans.
Plan buildFrom(const Profile& profile, const std::vector<FileItem>& items, std::vector<FileItem>* consumed,
               const std::vector<Lesson>& lessons, const std::unordered_set<std::string>& cantMove,
               RunTrigger trigger, DateTime now, const LeftOut* leftOut = nullptr) {
    // Every destination folder below the source would list the source again for markers.
    const CloudDrives::MarkerScope markers;
    const SameZone zone;
    Build build(profile, lessons, cantMove, trigger, now);
    build.spareLeftOut(leftOut);
    build.reserve(items.size());
    for (size_t index = 0; index < items.size(); ++index)
        build.add(items[index], consumed ? &(*consumed)[index] : nullptr);
    return build.take();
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
