// Records that arrive as JSON: rule files, setups and rules, the learner's lessons and
// suggestions, and the app's links.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "automation/AppLinks.h"
#include "journal/Learner.h"
#include "journal/Lesson.h"
#include "model/Profile.h"
#include "model/Rule.h"
#include "model/RuleFile.h"
#include "values/Json.h"
#include "values/PathText.h"

#include <concepts>

namespace sorv::fuzz {

namespace {

// Gives nullopt for text that is not JSON. Refusing such input is allowed, so callers simply
// return.
std::optional<Json> parsed(std::string_view input) {
    try {
        return json::parse(input);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

// A record read from JSON writes out and reads back as itself. Texts came from valid JSON,
// so writing never meets invalid UTF-8; a number read must be one JSON can hold again.
template <class T> void roundTrips(const T& value, const char* what) {
    std::string text;
    try {
        text = json::dump(toJson(value));
    } catch (const JsonError& e) {
        fail(std::string(what) + " read from JSON cannot be written back: " + e.what());
    }
    // A failing check() inside this block throws Finding, which the JsonError handler does not
    // catch, so it reaches the caller with its own message. Types without operator== are compared
    // by their text instead: the second writing must equal the first.
    try {
        const T back = json::as<T>(json::parse(text));
        if constexpr (std::equality_comparable<T>)
            check(back == value, what);
        else
            check(json::dump(toJson(back)) == text, what);
    } catch (const JsonError& e) {
        fail(std::string(what) + " written out is refused: " + e.what());
    }
}

} // namespace

// Decodes, writes and decodes again, then imports the rules into a fresh setup and runs each one.
// Only the first decode may refuse the input; once a file has been accepted, any later refusal is
// a finding.
void ruleFile(std::string_view input) {
    RuleFile file;
    try {
        file = RuleFile::decode(input);
    } catch (const RuleFile::ImportError&) {
        return;
    }
    RuleFile back;
    try {
        back = RuleFile::decode(file.encoded());
    } catch (const RuleFile::ImportError& e) {
        fail(std::string("a rule file read does not read back once written: ") + e.what());
    } catch (const JsonError& e) {
        fail(std::string("a rule file read cannot be written: ") + e.what());
    }
    check(back == file, "a rule file read back differs from the one written");
    Profile setup;
    // The count is taken before the import, so the check holds even if a default setup already
    // brings rules of its own.
    const std::size_t before = setup.rules.size();
    const std::size_t added = RuleFile::importRules(file, setup);
    check(setup.rules.size() == before + added, "importing counts wrongly");
    for (const auto& rule : file.rules)
        exerciseRule(rule);
}

// Checks a setup along two paths: its own JSON form, which must come back equal, and the rule file
// made from it, where the schedule's start may lose precision.
void setupJson(std::string_view input) {
    auto j = parsed(input);
    if (!j) return;
    Profile setup;
    try {
        setup = json::as<Profile>(*j);
    } catch (const JsonError&) {
        return;
    }
    roundTrips(setup, "a setup");
    // Exporting the setup with its rules gives a rule file the program reads again.
    const RuleFile file(setup.rules, setup);
    try {
        const RuleFile back = RuleFile::decode(file.encoded());
        // The file keeps whole seconds of the years 0000–9999: the schedule's start as written.
        Profile expected = *file.profile;
        // A start of 1772703660.75 in Unix seconds, for example, is expected back as 1772703660.
        // Without this step, every fractional start would be reported as a difference.
        if (auto& since = expected.automation.scheduleSince) since = asWrittenInIso(*since);
        check(back.rules == file.rules && back.profile == expected,
              "an exported setup reads back as another");
    } catch (const RuleFile::ImportError& e) {
        fail(std::string("an exported setup is not read back: ") + e.what());
    }
    (void)setup.sourceURL();
    (void)setup.destinationURL();
    (void)setup.tidiesInPlace();
    for (const auto& rule : setup.rules)
        exerciseRule(rule);
}

void ruleJson(std::string_view input) {
    auto j = parsed(input);
    if (!j) return;
    Rule rule;
    try {
        rule = json::as<Rule>(*j);
    } catch (const JsonError&) {
        return;
    }
    roundTrips(rule, "a rule");
    (void)rule.trashes();
    exerciseRule(rule);
}

// Each of the three readings has its own try block, so a list refused as lessons is still tried as
// suggestions and as seen items. A JsonError only ends the reading it came from.
void lessons(std::string_view input) {
    auto j = parsed(input);
    if (!j || !j->is_array()) return;
    // The same list read as each of the learner's stored lists.
    try {
        for (const auto& lesson : json::arrayOf<Lesson>(*j)) {
            roundTrips(lesson, "a lesson");
            (void)lesson.summary();
            (void)std::hash<Lesson>{}(lesson);
            // The second path brings a non-ASCII letter, a question mark (a wildcard in shell
            // globs) and an upper-case extension.
            for (std::string_view path :
                 {"/home/u/Downloads/Invoice 2024.pdf", "/home/u/Downloads/Ärger?.TXT"})
                (void)lesson.blocks(path, path::lastComponent(path), lesson.ruleName.value_or("PDFs"),
                                    lesson.profileID);
            (void)Lesson::patternMatches(lesson.pattern, lesson.pattern);
        }
    } catch (const JsonError&) {
    }
    try {
        for (const auto& suggestion : json::arrayOf<RuleSuggestion>(*j)) {
            roundTrips(suggestion, "a rule suggestion");
            (void)suggestion.summary();
            (void)suggestion.key();
            (void)std::hash<RuleSuggestion>{}(suggestion);
            // The rule a suggestion would create gets the same checks as a decoded one, so a
            // suggestion cannot yield a rule on which the two matchers disagree.
            exerciseRule(suggestion.rule());
        }
    } catch (const JsonError&) {
    }
    try {
        for (const auto& seen : json::arrayOf<Learner::Seen>(*j))
            roundTrips(seen, "a seen item");
    } catch (const JsonError&) {
    }
}

// A link that is refused ends the entry without a finding. In an accepted link either value may be
// absent, but one that is present must be non-empty UTF-8 without NULs.
void appLink(std::string_view input) {
    auto request = LinkRequest::parse(input);
    if (!request) return;
    for (const auto& value : {request->profile, request->path}) {
        if (!value) continue;
        check(!value->empty(), "a link gives an empty value");
        check(path::isValidUtf8(*value), "a link gives a value that is not UTF-8");
        check(value->find('\0') == std::string::npos, "a link gives a value with a NUL");
    }
}

} // namespace sorv::fuzz
