/*
 * Decides whether a learned lesson holds a rule back from an item, and turns lessons and rule
 * suggestions into display text, rules, JSON and hashes. The learner creates both kinds of record,
 * stores them through `toJson` and gets them back through the `as` functions, which throw on
 * entries they cannot read. `Lesson::blocks` first checks the setup, then compares either a whole
 * path or a rule name and a name pattern. A suggestion is identified by its key, which the learner
 * also uses for counting and dismissing, and `RuleSuggestion::rule` turns it into a working move
 * rule. Nothing here keeps state between calls.
 */
#include "journal/Lesson.h"

#include "model/Glob.h"
#include "model/Paths.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace sorv {

namespace {

// Rule names are compared exactly, yet a composed and a decomposed "é" are the same name.
std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // When ICU cannot normalise, the text comes back unchanged, so `sameText` falls back to
    // comparing the bytes instead of failing.
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString out = nfc->normalize(s, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

constexpr std::string_view kOpen = "\u201C";
constexpr std::string_view kClose = "\u201D";

// The running hash is folded back in through the shifts, so the result depends on the order in
// which fields are mixed, not just on their values.
size_t mix(size_t h, size_t v) {
    return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

} // namespace

// For newly learned lessons: the id is random and the time is now. A lesson read from the store
// gets both from its JSON instead.
Lesson::Lesson(Kind kind_, std::optional<Uuid> profileID_, std::optional<std::string> ruleName_,
               std::string pattern_, std::string because_)
    : id(Uuid::random()), kind(kind_), profileID(std::move(profileID_)), ruleName(std::move(ruleName_)),
      pattern(std::move(pattern_)), because(std::move(because_)), created(DateTime::now()) {}

// Searching through `raw` means a kind is read by exactly the text it is written with. A new kind
// must be in `allLessonKinds`, or its stored lessons will not decode.
std::optional<Lesson::Kind> lessonKindFromRaw(std::string_view text) {
    for (auto k : allLessonKinds)
        if (raw(k) == text) return k;
    return std::nullopt;
}

std::string_view raw(Lesson::Kind kind) {
    switch (kind) {
    case Lesson::Kind::keepOut:
        return "keepOut";
    case Lesson::Kind::leaveAlone:
        return "leaveAlone";
    }
    // Reached only by a value outside the enum. With no default case in the switch, compilers can
    // warn when a new kind is left out.
    return "keepOut";
}

std::string Lesson::summary() const {
    std::string out;
    if (kind == Kind::leaveAlone) {
        // Here the pattern is a full path, so only its last part is shown: "/data/Notes.txt"
        // appears as “Notes.txt”.
        out.append("Always leave ")
            .append(kOpen)
            .append(path::lastComponent(pattern))
            .append(kClose)
            .append(" alone");
    } else {
        out.append(kOpen).append(ruleName.value_or("")).append(kClose);
        out.append(" leaves items named like ").append(kOpen).append(pattern).append(kClose).append(" alone");
    }
    return out;
}

bool Lesson::patternMatches(std::string_view pattern, std::string_view name) {
    // Both sides are lowered, so "IMG_7.JPG" matches "img_*.jpg" whatever case either was stored
    // in.
    const std::string p = TextKey::lower(pattern);
    const std::string n = TextKey::lower(name);
    return Glob::matches(p, n);
}

bool Lesson::blocks(std::string_view canonicalPath, std::string_view name, std::string_view rule,
                    const std::optional<Uuid>& setup) const {
    // A lesson without a setup applies everywhere. One with a setup does not apply when the caller
    // has none.
    if (profileID && (!setup || *setup != *profileID)) return false;
    // Compared as plain text, not as a glob, so a "*" or "[" in the path stands for itself. The
    // rule does not matter for this kind.
    if (kind == Kind::leaveAlone) return TextKey::lower(canonicalPath) == TextKey::lower(pattern);
    // A keepOut lesson without a rule name blocks nothing.
    if (!ruleName || !sameText(*ruleName, rule)) return false;
    return patternMatches(pattern, name);
}

bool Lesson::blocks(const FileItem& item, const Rule& rule, const std::optional<Uuid>& setup) const {
    // These two tests repeat those of the other overload, so that no canonical path is worked out
    // for a lesson that cannot apply. Keep both places in step.
    if (profileID && (!setup || *setup != *profileID)) return false;
    if (kind == Kind::keepOut && (!ruleName || !sameText(*ruleName, rule.name))) return false;
    return blocks(Paths::canonical(item.url), item.name, rule.name, setup);
}

bool sameText(std::string_view a, std::string_view b) {
    // Equal bytes settle it without normalising. Case still counts: "Photos" and "photos" differ.
    return a == b || composed(a) == composed(b);
}

std::string filedByHandKey(const Uuid& profileID, std::string_view match, std::string_view value,
                           std::string_view folder) {
    // Gives, for example, "hand|", the setup id, then "|extension|pdf|Invoices". `observe` and
    // `RuleSuggestion::key` must get the same text, or a dismissed suggestion would return. The
    // keys are stored, so a change of form cuts off existing counters and dismissals.
    std::string key = "hand|" + profileID.text();
    key.append("|").append(match).append("|").append(value).append("|").append(folder);
    return key;
}

std::string RuleSuggestion::key() const {
    return filedByHandKey(profileID, match, value, folder);
}

std::string RuleSuggestion::summary() const {
    std::string subject;
    if (match == "extension")
        subject.append(kOpen).append(".").append(value).append(kClose).append(" files");
    else
        subject.append("items named like ").append(kOpen).append(value).append(kClose);
    // The number is that of the kept examples, which `observe` limits to five. Three examples of
    // "pdf" read: You moved 3 “.pdf” files into “Invoices” yourself.
    std::string out = "You moved " + std::to_string(examples.size()) + " " + subject + " into ";
    out.append(kOpen).append(folder).append(kClose).append(" yourself.");
    return out;
}

Rule RuleSuggestion::rule() const {
    const bool byExtension = match == "extension";
    Condition condition;
    condition.id = Uuid::random();
    condition.field = byExtension ? ConditionField::fileExtension : ConditionField::name;
    // A name value is a glob such as "img_*.jpg" and needs the matching operator; an extension is
    // compared as it is.
    condition.op = byExtension ? ConditionOp::is : ConditionOp::matches;
    condition.value = value;
    condition.unit = "";
    RuleAction action;
    action.id = Uuid::random();
    action.kind = ActionKind::move;
    // The folder label goes in unchanged. `observe` compares it with the move actions of a setup's
    // rules, so once this rule is added, that folder is no longer suggested.
    action.value = folder;
    Rule r;
    r.id = Uuid::random();
    r.name = (byExtension ? "." + value + " files" : value) + " \u2192 " + folder;
    r.enabled = true;
    r.builtIn = std::nullopt;
    r.match = MatchMode::all;
    r.conditions = {condition};
    r.actions = {action};
    return r;
}

namespace json {

template <> Lesson as<Lesson>(const Json& value) {
    const Json& o = object(value);
    Lesson l;
    l.id = required<Uuid>(o, "id");
    const std::string kind = required<std::string>(o, "kind");
    auto k = lessonKindFromRaw(kind);
    // Throwing here makes the learner's `readList` return an empty list, not a list without this
    // entry.
    if (!k) throw JsonError("“" + kind + "” is not a kind of lesson.");
    l.kind = *k;
    l.profileID = optional<Uuid>(o, "profileID");
    l.ruleName = optional<std::string>(o, "ruleName");
    l.pattern = required<std::string>(o, "pattern");
    l.because = required<std::string>(o, "because");
    l.created = required<DateTime>(o, "created");
    return l;
}

template <> RuleSuggestion as<RuleSuggestion>(const Json& value) {
    const Json& o = object(value);
    RuleSuggestion s;
    s.id = required<Uuid>(o, "id");
    s.profileID = required<Uuid>(o, "profileID");
    s.match = required<std::string>(o, "match");
    s.value = required<std::string>(o, "value");
    s.folder = required<std::string>(o, "folder");
    auto it = o.find("examples");
    // A null counts as missing, while an empty array is accepted.
    if (it == o.end() || it->is_null()) throw JsonError("The key “examples” is missing.");
    s.examples = arrayOf<std::string>(*it);
    s.created = required<DateTime>(o, "created");
    return s;
}

} // namespace json

Json toJson(const Lesson& l) {
    Json o = Json::object();
    o["id"] = toJson(l.id);
    o["kind"] = std::string(raw(l.kind));
    // Absent values are left out instead of written as null, and are read back with `optional`.
    if (l.profileID) o["profileID"] = toJson(*l.profileID);
    if (l.ruleName) o["ruleName"] = *l.ruleName;
    o["pattern"] = l.pattern;
    o["because"] = l.because;
    o["created"] = toJson(l.created);
    return o;
}

Json toJson(const RuleSuggestion& s) {
    Json o = Json::object();
    o["id"] = toJson(s.id);
    o["profileID"] = toJson(s.profileID);
    o["match"] = s.match;
    o["value"] = s.value;
    o["folder"] = s.folder;
    o["examples"] = s.examples;
    o["created"] = toJson(s.created);
    return o;
}

Json toJson(const std::vector<Lesson>& lessons) {
    // Starting from an array makes an empty list serialise as [] and not as null.
    Json a = Json::array();
    for (const auto& l : lessons)
        a.push_back(toJson(l));
    return a;
}

Json toJson(const std::vector<RuleSuggestion>& suggestions) {
    Json a = Json::array();
    for (const auto& s : suggestions)
        a.push_back(toJson(s));
    return a;
}

} // namespace sorv

size_t std::hash<sorv::Lesson>::operator()(const sorv::Lesson& l) const noexcept {
    size_t h = std::hash<sorv::Uuid>{}(l.id);
    h = sorv::mix(h, static_cast<size_t>(l.kind));
    h = sorv::mix(h, l.profileID ? std::hash<sorv::Uuid>{}(*l.profileID) : 0);
    // An absent rule name adds 0; the 1 keeps a present name whose own hash is 0 apart from it.
    h = sorv::mix(h, l.ruleName ? std::hash<std::string>{}(*l.ruleName) + 1 : 0);
    h = sorv::mix(h, std::hash<std::string>{}(l.pattern));
    h = sorv::mix(h, std::hash<std::string>{}(l.because));
    return sorv::mix(h, std::hash<sorv::DateTime>{}(l.created));
}

size_t std::hash<sorv::RuleSuggestion>::operator()(const sorv::RuleSuggestion& s) const noexcept {
    size_t h = std::hash<sorv::Uuid>{}(s.id);
    h = sorv::mix(h, std::hash<sorv::Uuid>{}(s.profileID));
    // Pointers, so that the three strings are not copied into the list.
    for (const auto* t : {&s.match, &s.value, &s.folder})
        h = sorv::mix(h, std::hash<std::string>{}(*t));
    for (const auto& e : s.examples)
        h = sorv::mix(h, std::hash<std::string>{}(e));
    return sorv::mix(h, std::hash<sorv::DateTime>{}(s.created));
}
