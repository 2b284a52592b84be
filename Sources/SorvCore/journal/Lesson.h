#pragma once
// What the learner keeps of the user's corrections: lessons that later tidies obey, and
// suggestions of new move rules after repeated filing by hand.
//
// Both are plain values, stored as JSON lists in the settings table by the `Learner`
// ("lessons" and "ruleSuggestions"). Reading is strict: a missing required key or a value of
// the wrong type fails the record (and with it the stored list, which the learner then treats
// as empty). Any thread may use them; `blocks` touches no disk and no shared state.

#include "model/FileItem.h"
#include "model/Rule.h"
#include "values/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

struct Lesson {
    enum class Kind {
        keepOut,    // the rule named `ruleName` must not take items whose name matches `pattern`
        leaveAlone, // the item whose canonical path is `pattern` is never touched
    };

    Uuid id;
    Kind kind = Kind::keepOut;
    std::optional<Uuid> profileID;       // absent: the lesson counts in every folder setup
    std::optional<std::string> ruleName; // keepOut only
    std::string pattern;                 // keepOut: a shell glob of names; leaveAlone: a canonical path
    std::string because;                 // how it was learned, shown to the user
    DateTime created;

    Lesson() = default;
    /// A newly learned lesson: a new id, created now.
    Lesson(Kind kind, std::optional<Uuid> profileID, std::optional<std::string> ruleName, std::string pattern,
           std::string because);

    /// "Always leave “name” alone" or "“rule” leaves items named like “pattern” alone".
    std::string summary() const;

    /// Whether this lesson forbids the rule named `ruleName` to take the item whose canonical
    /// path (`Paths::canonical`) is `canonicalPath` and whose name is `name`, in the setup
    /// `profileID` (absent when the tidy has no stored setup). The planner asks this for every
    /// item and rule, so the path is canonicalised once by the caller.
    [[nodiscard]] bool blocks(std::string_view canonicalPath, std::string_view name,
                              std::string_view ruleName, const std::optional<Uuid>& profileID) const;
    /// The same for a scanned item and a rule; canonicalises the item's path (cached briefly).
    [[nodiscard]] bool blocks(const FileItem& item, const Rule& rule,
                              const std::optional<Uuid>& profileID) const;

    /// The glob test lessons use: `fnmatch` with flags 0 of the lower-cased name against the
    /// lower-cased pattern, one character (not one byte) per "?". A "*" also matches a slash
    /// and a leading dot.
    [[nodiscard]] static bool patternMatches(std::string_view pattern, std::string_view name);

    bool operator==(const Lesson&) const = default;
};

std::optional<Lesson::Kind> lessonKindFromRaw(std::string_view text);
std::string_view raw(Lesson::Kind kind);
inline constexpr std::array allLessonKinds{Lesson::Kind::keepOut, Lesson::Kind::leaveAlone};

struct RuleSuggestion {
    Uuid id;
    Uuid profileID;
    std::string match;  // "extension" or "name": which property the suggested rule tests
    std::string value;  // extension: lower case without dot; name: a shell glob of names
    std::string folder; // the folder label the items were filed into; the move action's value
    std::vector<std::string> examples;
    DateTime created;

    /// "You moved 3 “.pdf” files into “Invoices” yourself."
    std::string summary() const;
    /// The counter key of this suggestion, also what dismissing it records:
    /// "hand|" + setup id + "|" + match + "|" + value + "|" + folder.
    std::string key() const;
    /// The suggestion as a new enabled user rule that moves the items to `folder`:
    /// "file extension is pdf" or "name matches scan*". New ids on every call.
    Rule rule() const;

    bool operator==(const RuleSuggestion&) const = default;
};

/// The filed-by-hand counter key; the same text for a suggestion and for its counter.
std::string filedByHandKey(const Uuid& profileID, std::string_view match, std::string_view value,
                           std::string_view folder);

/// Exact text equality in which canonically equivalent texts (a composed "é" and "e" with a
/// combining accent) are equal; letter case counts.
bool sameText(std::string_view a, std::string_view b);

namespace json {
template <> Lesson as<Lesson>(const Json& value);
template <> RuleSuggestion as<RuleSuggestion>(const Json& value);
} // namespace json

Json toJson(const Lesson& lesson);
Json toJson(const RuleSuggestion& suggestion);
Json toJson(const std::vector<Lesson>& lessons);
Json toJson(const std::vector<RuleSuggestion>& suggestions);

} // namespace sorv

template <> struct std::hash<sorv::Lesson> { size_t operator()(const sorv::Lesson& l) const noexcept; };
template <> struct std::hash<sorv::RuleSuggestion> {
    size_t operator()(const sorv::RuleSuggestion& s) const noexcept;
};
