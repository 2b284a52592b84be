/*
 * Builds the ready-made rules and the setup suggested for a folder. Each file kind has one
 * built-in rule, generated from its kind by rule(), so reconcile can rebuild a stored one and keep
 * just its place and its on/off state. The autopilot, desktop and example rules go through
 * userRule instead and carry no kind, which makes reconcile pass them through unchanged.
 * recommendedProfile starts from all() and puts the special rules in front when the folder is
 * Downloads or the Desktop.
 */
#include "model/BuiltInRules.h"

#include "platform/UserDirs.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <set>

namespace sorv::BuiltInRules {

namespace {

// Pads the suffix to the twelve hex digits of the last UUID group, so 1 ends in 000000000001. A
// suffix above 48 bits would print more digits and no longer form a UUID.
Uuid fixedId(unsigned long long suffix) {
    char text[40];
    std::snprintf(text, sizeof text, "3C5E92A7-0000-4000-8000-%012llX", suffix);
    auto u = Uuid::parse(text);
    assert(u);
    return *u;
}

Condition cond(ConditionField field, ConditionOp op, std::string value, std::string unit = {}) {
    Condition c;
    c.field = field;
    c.op = op;
    c.value = std::move(value);
    c.unit = std::move(unit);
    return c;
}

RuleAction act(ActionKind kind, std::string value = {}) {
    RuleAction a;
    a.kind = kind;
    a.value = std::move(value);
    return a;
}

// Leaves id and builtIn at the defaults of Rule; a caller that needs a fixed id sets it
// afterwards.
Rule userRule(std::string name, MatchMode match, std::vector<Condition> conditions,
              std::vector<RuleAction> actions) {
    Rule r;
    r.name = std::move(name);
    r.enabled = true;
    r.match = match;
    r.conditions = std::move(conditions);
    r.actions = std::move(actions);
    return r;
}

using F = ConditionField;
using O = ConditionOp;
using A = ActionKind;

// Stops at one character, so the root "/" survives.
std::string withoutTrailingSlashes(std::string_view p) {
    while (p.size() > 1 && p.back() == '/')
        p.remove_suffix(1);
    return std::string(p);
}

} // namespace

bool isOffByDefault(FileKind kind) {
    return std::find(offByDefault.begin(), offByDefault.end(), kind) != offByDefault.end();
}

// The id follows from the kind's position, so a kind whose position changes gets a different id,
// and rules stored earlier still hold the old one until reconcile rebuilds them.
Uuid id(FileKind kind) {
    return fixedId(position(kind) + 1);
}
Uuid autopilotId(int number) {
    assert(number >= 1 && number <= 3);
    // The leading A keeps these ids apart from the small suffixes that id() derives from
    // positions; desktopArchiveId takes the next number, 4.
    return fixedId(0xA00000000000ull + static_cast<unsigned>(number));
}
Uuid desktopArchiveId() {
    return fixedId(0xA00000000004ull);
}

Rule rule(FileKind kind) {
    Rule r;
    r.id = id(kind);
    r.name = std::string(ruleName(kind));
    r.enabled = !isOffByDefault(kind);
    r.builtIn = kind;
    r.match = MatchMode::all;
    r.conditions = {cond(F::kind, O::is, std::string(raw(kind)))};
    r.actions = {act(A::move, std::string(folderName(kind)))};
    return r;
}

std::vector<Rule> all() {
    std::vector<Rule> out;
    out.reserve(order.size());
    for (FileKind k : order)
        out.push_back(rule(k));
    return out;
}

// Keeps the order of the given rules and appends the missing kinds at the end. For a user rule, an
// image rule switched off and a second image rule, the result is the user rule, a fresh image rule
// still off, then the other kinds, all off.
std::vector<Rule> reconcile(const std::vector<Rule>& rules) {
    std::vector<Rule> out;
    std::set<FileKind> seen;
    for (const Rule& r : rules) {
        if (!r.builtIn) {
            out.push_back(r);
            continue;
        }
        // The first rule of a kind wins, with its enabled state; later duplicates are dropped.
        if (!seen.insert(*r.builtIn).second) continue;
        Rule fresh = rule(*r.builtIn);
        fresh.enabled = r.enabled;
        out.push_back(std::move(fresh));
    }
    for (FileKind k : order) {
        if (seen.count(k)) continue;
        Rule fresh = rule(k);
        // Off even where rule() would switch it on, so a kind new to a stored setup does not start
        // moving files unasked.
        fresh.enabled = false;
        out.push_back(std::move(fresh));
    }
    return out;
}

// Every call returns the same list, so copies of an example carry the same id unless the caller
// assigns another.
const std::vector<Rule>& examples() {
    // A function-local static is initialised once, thread-safely.
    static const std::vector<Rule> kExamples{
        userRule("Recent screenshots", MatchMode::all, {cond(F::name, O::startsWith, "Screenshot")},
                 {act(A::move, "Screenshots/{year}-{month}")}),
        userRule(
            "Old installers to Trash", MatchMode::all,
            {cond(F::kind, O::is, "installer,diskImage"), cond(F::dateAdded, O::olderThan, "14", "days")},
            {act(A::trash)}),
        userRule("Invoices by year", MatchMode::any,
                 {cond(F::name, O::contains, "invoice"), cond(F::name, O::contains, "receipt")},
                 {act(A::move, "Invoices/{year}")}),
        userRule("Big videos", MatchMode::all,
                 {cond(F::kind, O::is, "movie"), cond(F::size, O::greaterThan, "1", "GB")},
                 {act(A::move, "Movies/Large")}),
        userRule("Date-stamp photos", MatchMode::all, {cond(F::kind, O::is, "image")},
                 {act(A::rename, "{date} {name}"), act(A::move, "Images/{year}")}),
    };
    return kExamples;
}

// The ids are fixed, so each call yields rules with the same identity. None has a builtIn kind, so
// reconcile neither refreshes them nor adds them back once they are deleted.
std::vector<Rule> downloadsAutopilot() {
    Rule installers = userRule(
        "Old installers to Trash", MatchMode::all,
        {cond(F::kind, O::is, "installer,diskImage"), cond(F::dateAdded, O::olderThan, "30", "days")},
        {act(A::trash)});
    installers.id = autopilotId(1);
    Rule unzipped = userRule("Already-unzipped archives to Trash", MatchMode::all,
                             {cond(F::kind, O::is, "archive"), cond(F::unzippedCopy, O::exists, ""),
                              cond(F::dateAdded, O::olderThan, "7", "days")},
                             {act(A::trash)});
    unzipped.id = autopilotId(2);
    Rule unused =
        userRule("Unused for 6 months", MatchMode::all, {cond(F::dateOpened, O::olderThan, "6", "months")},
                 {act(A::move, "Old Items/{year}/{kind}")});
    unused.id = autopilotId(3);
    return {installers, unzipped, unused};
}

// Both dates must be older than a week: an item added ten days ago but modified yesterday stays
// where it is.
Rule desktopArchive() {
    Rule r = userRule(
        "Desktop items older than a week", MatchMode::all,
        {cond(F::dateAdded, O::olderThan, "7", "days"), cond(F::dateModified, O::olderThan, "7", "days")},
        {act(A::move, "~/Documents/Desktop Archive/{year}-{month}")});
    r.id = desktopArchiveId();
    return r;
}

Profile recommendedProfile(std::string_view url, std::string_view home) {
    SorvOptions options;
    options.layout = FolderLayout::byKindYear;
    options.leaveRecentDays = 1;
    Profile p(Uuid::random(), path::lastComponent(url), withoutTrailingSlashes(url), std::nullopt, all(),
              options, Automation{});

    // Both sides are standardized and NFC-normalized before comparing, so differently composed
    // accents in a path do not hide a match. The profile itself keeps the given path, less its
    // trailing slashes.
    const std::string folder = TextKey::nfc(path::standardize(url));
    if (folder == TextKey::nfc(path::standardize(UserDirs::downloads(home)))) {
        // The autopilot rules go ahead of the kind rules, which keep their own order and enabled
        // state.
        std::vector<Rule> rules = downloadsAutopilot();
        for (auto& r : p.rules)
            rules.push_back(std::move(r));
        p.rules = std::move(rules);
    } else if (folder == TextKey::nfc(path::standardize(UserDirs::desktop(home)))) {
        std::vector<Rule> rules{desktopArchive()};
        for (auto& r : p.rules) {
            // On the Desktop the kind rules are listed but switched off, leaving desktopArchive as
            // the one active rule.
            r.enabled = false;
            rules.push_back(std::move(r));
        }
        p.rules = std::move(rules);
        // Replaces the one day set above; the desktop rule already has its own seven-day wait.
        p.options.leaveRecentDays = 0;
    }
    return p;
}

Profile recommendedProfile(std::string_view url) {
    return recommendedProfile(url, path::homeDirectory());
}

} // namespace sorv::BuiltInRules
