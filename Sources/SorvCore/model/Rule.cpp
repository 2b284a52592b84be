/*
 * Describes tidy rules as tables and text: which operators and units go with a condition field,
 * how conditions and actions read as a sentence, and how both are stored as JSON. The tables drive
 * the rest. A new condition takes its first operator from the list for its field, a phrase joins
 * the field and operator labels to the value, and a rule's summary joins such phrases with its
 * actions. Stored texts serve both writing and reading, so an entry must keep its place and its
 * spelling.
 */
#include "model/Rule.h"

#include "values/EnumText.h"
#include "values/TextKey.h"

namespace sorv {

namespace {

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 3> kMatchRaw{"all", "any", "none"};

// Stored texts and labels are matched by position, so a new field needs an entry at the same index
// in both tables. Index 3, for example, is "size" in the first and "Size" in the second.
constexpr std::array<std::string_view, 12> kFieldRaw{
    "name",         "fileExtension", "kind", "size",   "dateAdded", "dateCreated",
    "dateModified", "dateOpened",    "tag",  "source", "itemType",  "unzippedCopy",
};
constexpr std::array<std::string_view, 12> kFieldLabel{
    "Name",       "Extension",       "Kind",          "Size",
    "Date added", "Date created",    "Date modified", "Last opened",
    "Tag",        "Downloaded from", "Item is",       "An unzipped copy next to it",
};

constexpr std::array<std::string_view, 13> kOpRaw{
    "is",          "isNot",    "contains",  "doesNotContain", "startsWith", "endsWith",     "matches",
    "greaterThan", "lessThan", "olderThan", "withinLast",     "exists",     "doesNotExist",
};
// Labels are worded to sit between a field label and a value; "is more than" is finished by
// phrase(), which adds "old" after the value.
constexpr std::array<std::string_view, 13> kOpLabel{
    "is",
    "is not",
    "contains",
    "does not contain",
    "starts with",
    "ends with",
    "matches pattern",
    "is larger than",
    "is smaller than",
    "is more than",
    "is within the last",
    "exists",
    "doesn\u2019t exist",
};

constexpr std::array<std::string_view, 6> kActionRaw{"move", "copy", "rename", "trash", "tag", "compress"};
constexpr std::array<std::string_view, 6> kActionLabel{
    "Move to folder", "Copy to folder", "Rename to", "Move to Trash", "Add tag", "Compress to ZIP in",
};
constexpr std::array<std::string_view, 6> kActionPlaceholder{
    "Screenshots/{year}", "Screenshots/{year}", "{date} {name}", "", "Red", "Archives",
};

using Op = ConditionOp;
// The first operator of each list is what a newly started condition gets, so reordering a list
// changes that default.
constexpr std::array kNameOps{Op::contains, Op::doesNotContain, Op::startsWith, Op::endsWith,
                              Op::is,       Op::isNot,          Op::matches};
constexpr std::array kIsOps{Op::is, Op::isNot};
constexpr std::array kSizeOps{Op::greaterThan, Op::lessThan};
constexpr std::array kDateOps{Op::olderThan, Op::withinLast};
constexpr std::array kSourceOps{Op::contains, Op::doesNotContain};
constexpr std::array kExistsOps{Op::exists, Op::doesNotExist};

// The sv suffix makes the element type string_view; plain literals would deduce const char* and
// the array would not convert to the span units() returns.
constexpr std::array kSizeUnits{"KB"sv, "MB"sv, "GB"sv};
constexpr std::array kDateUnits{"days"sv, "weeks"sv, "months"sv, "years"sv};

// A new date field has to be added here as well as in the switches of operators() and starter();
// otherwise it gets no units.
bool isDateField(ConditionField f) {
    return f == ConditionField::dateAdded || f == ConditionField::dateCreated ||
           f == ConditionField::dateModified || f == ConditionField::dateOpened;
}

} // namespace

std::optional<MatchMode> matchModeFromRaw(std::string_view t) {
    return enumtext::fromRaw<MatchMode>(kMatchRaw, t);
}
std::string_view raw(MatchMode m) {
    return enumtext::text(kMatchRaw, m);
}
// Match modes have no table of their own for display, so the stored words "all", "any" and "none"
// are shown as they are.
std::string_view label(MatchMode m) {
    return enumtext::text(kMatchRaw, m);
}

std::optional<ConditionField> conditionFieldFromRaw(std::string_view t) {
    return enumtext::fromRaw<ConditionField>(kFieldRaw, t);
}
std::string_view raw(ConditionField f) {
    return enumtext::text(kFieldRaw, f);
}
std::string_view label(ConditionField f) {
    return enumtext::text(kFieldLabel, f);
}

std::optional<ConditionOp> conditionOpFromRaw(std::string_view t) {
    return enumtext::fromRaw<ConditionOp>(kOpRaw, t);
}
std::string_view raw(ConditionOp o) {
    return enumtext::text(kOpRaw, o);
}
std::string_view label(ConditionOp o) {
    return enumtext::text(kOpLabel, o);
}

// The spans point at constants with static lifetime, so a caller may keep them. No list is empty,
// which starter() relies on.
std::span<const ConditionOp> operators(ConditionField f) {
    switch (f) {
    case ConditionField::name:
        return kNameOps;
    case ConditionField::fileExtension:
    case ConditionField::kind:
    case ConditionField::tag:
    case ConditionField::itemType:
        return kIsOps;
    case ConditionField::size:
        return kSizeOps;
    case ConditionField::dateAdded:
    case ConditionField::dateCreated:
    case ConditionField::dateModified:
    case ConditionField::dateOpened:
        return kDateOps;
    case ConditionField::source:
        return kSourceOps;
    case ConditionField::unzippedCopy:
        return kExistsOps;
    }
    return kIsOps;
}

std::span<const std::string_view> units(ConditionField f) {
    if (f == ConditionField::size) return kSizeUnits;
    if (isDateField(f)) return kDateUnits;
    return {};
}

std::optional<ActionKind> actionKindFromRaw(std::string_view t) {
    return enumtext::fromRaw<ActionKind>(kActionRaw, t);
}
std::string_view raw(ActionKind k) {
    return enumtext::text(kActionRaw, k);
}
std::string_view label(ActionKind k) {
    return enumtext::text(kActionLabel, k);
}
bool needsValue(ActionKind k) {
    return k != ActionKind::trash;
}
std::string_view placeholder(ActionKind k) {
    return enumtext::text(kActionPlaceholder, k);
}

// Builds a condition that already reads as a full phrase: size starts as "is larger than 100 MB"
// and a date as "is more than 30 days old". Fields without a case keep the value and unit a new
// Condition has.
Condition Condition::starter(ConditionField field) {
    Condition c;
    c.field = field;
    c.op = operators(field).front();
    switch (field) {
    case ConditionField::kind:
        c.value = "image";
        break;
    case ConditionField::size:
        c.value = "100";
        c.unit = "MB";
        break;
    case ConditionField::dateAdded:
    case ConditionField::dateCreated:
    case ConditionField::dateModified:
    case ConditionField::dateOpened:
        c.value = "30";
        c.unit = "days";
        break;
    case ConditionField::itemType:
        c.value = "file";
        break;
    default:
        break;
    }
    return c;
}

// Looks at the actions alone, so a disabled rule with a trash action answers true as well.
bool Rule::trashes() const {
    for (const auto& a : actions)
        if (a.kind == ActionKind::trash) return true;
    return false;
}

// Gives field label, operator label and value, as in "Size is larger than 100 MB" or "Name
// contains “invoice”".
std::string phrase(const Condition& c) {
    std::string valueText;
    switch (c.field) {
    // The operator says it all here, so a leftover value or unit is not shown.
    case ConditionField::unzippedCopy:
        break;
    case ConditionField::itemType:
        valueText = c.value;
        break;
    case ConditionField::kind: {
        // Only "," separates kinds; a piece that names no kind is shown exactly as typed.
        std::string_view rest = c.value;
        bool first = true;
        // The last piece has no comma after it: find gives npos, substr then takes the whole rest,
        // and the loop ends after adding it. Empty pieces are passed over, so "a,,b" yields two.
        while (true) {
            const auto comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) {
                if (!first) valueText += ", ";
                first = false;
                // Blanks are trimmed for the lookup only, so " image" after a comma still finds
                // its kind.
                if (auto k = fileKindFromRaw(TextKey::trimBlanks(piece)))
                    valueText += label(*k);
                else
                    valueText += piece;
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        break;
    }
    default:
        // A value with a unit is a quantity and is shown bare; other values get quotes, and an
        // empty one still shows as “”.
        if (!c.unit.empty())
            valueText = c.value + " " + c.unit;
        else
            valueText = "\u201C" + c.value + "\u201D";
        break;
    }
    std::string out = std::string(label(c.field)) + " " + std::string(label(c.op));
    if (!valueText.empty()) {
        out += " " + valueText;
        if (c.op == ConditionOp::olderThan) out += " old";
    }
    return out;
}

std::string Rule::summary() const {
    std::string conds;
    // For none, two conditions read "Not: A nor B", with the "Not: " put in front further down.
    const char* sep = match == MatchMode::all ? " and " : match == MatchMode::any ? " or " : " nor ";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (i) conds += sep;
        conds += phrase(conditions[i]);
    }
    std::string acts;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i) acts += ", ";
        const auto& a = actions[i];
        switch (a.kind) {
        case ActionKind::move:
            acts += "\u2192 " + a.value;
            break;
        case ActionKind::copy:
            acts += "copy \u2192 " + a.value;
            break;
        case ActionKind::rename:
            acts += "rename \u201C" + a.value + "\u201D";
            break;
        case ActionKind::trash:
            acts += "Trash";
            break;
        case ActionKind::tag:
            acts += "tag " + a.value;
            break;
        case ActionKind::compress:
            acts += "zip \u2192 " + (a.value.empty() ? std::string("same folder") : a.value);
            break;
        }
    }
    std::string out;
    // A rule without conditions reads "Everything" in every match mode, so the prefix is held back
    // for it.
    if (match == MatchMode::none && !conditions.empty()) out = "Not: ";
    out += conds.empty() ? std::string("Everything") : conds;
    out += "  ";
    out += acts;
    return out;
}

Json toJson(MatchMode m) {
    return std::string(raw(m));
}
Json toJson(ConditionField f) {
    return std::string(raw(f));
}
Json toJson(ConditionOp o) {
    return std::string(raw(o));
}
Json toJson(ActionKind k) {
    return std::string(raw(k));
}

Json toJson(const Condition& c) {
    return Json{{"id", toJson(c.id)},
                {"field", toJson(c.field)},
                {"op", toJson(c.op)},
                {"value", c.value},
                {"unit", c.unit}};
}

Json toJson(const RuleAction& a) {
    return Json{{"id", toJson(a.id)}, {"kind", toJson(a.kind)}, {"value", a.value}};
}

Json toJson(const Rule& r) {
    // Empty lists are written as [] because both start as arrays; a default Json value would be
    // null.
    Json conds = Json::array();
    for (const auto& c : r.conditions)
        conds.push_back(toJson(c));
    Json acts = Json::array();
    for (const auto& a : r.actions)
        acts.push_back(toJson(a));
    Json out{{"id", toJson(r.id)},       {"name", r.name},      {"enabled", r.enabled},
             {"match", toJson(r.match)}, {"conditions", conds}, {"actions", acts}};
    if (r.builtIn) out["builtIn"] = toJson(*r.builtIn);
    return out;
}

namespace json {

template <> MatchMode as<MatchMode>(const Json& v) {
    return enumtext::fromJson<MatchMode>(kMatchRaw, v, "match mode");
}
template <> ConditionField as<ConditionField>(const Json& v) {
    return enumtext::fromJson<ConditionField>(kFieldRaw, v, "condition field");
}
template <> ConditionOp as<ConditionOp>(const Json& v) {
    return enumtext::fromJson<ConditionOp>(kOpRaw, v, "condition operator");
}
template <> ActionKind as<ActionKind>(const Json& v) {
    return enumtext::fromJson<ActionKind>(kActionRaw, v, "kind of action");
}

template <> Condition as<Condition>(const Json& v) {
    Condition c;
    c.id = json::value<Uuid>(v, "id", c.id);
    // Field and operator have no fallback, unlike the value and unit, so a condition cannot be
    // read without saying what it tests.
    c.field = json::required<ConditionField>(v, "field");
    c.op = json::required<ConditionOp>(v, "op");
    c.value = json::value<std::string>(v, "value", "");
    c.unit = json::value<std::string>(v, "unit", "");
    return c;
}

template <> RuleAction as<RuleAction>(const Json& v) {
    RuleAction a;
    a.id = json::value<Uuid>(v, "id", a.id);
    a.kind = json::required<ActionKind>(v, "kind");
    a.value = json::value<std::string>(v, "value", "");
    return a;
}

template <> Rule as<Rule>(const Json& v) {
    Rule r;
    r.id = json::value<Uuid>(v, "id", r.id);
    r.name = json::value<std::string>(v, "name", "Rule");
    r.enabled = json::value<bool>(v, "enabled", true);
    r.builtIn = json::optional<FileKind>(v, "builtIn");
    r.match = json::value<MatchMode>(v, "match", MatchMode::all);
    // A missing or null list leaves the new rule's own list as it is, unlike a setup's "rules",
    // where it brings in the built-in ones.
    if (auto it = v.find("conditions"); it != v.end() && !it->is_null())
        r.conditions = json::arrayOf<Condition>(*it);
    if (auto it = v.find("actions"); it != v.end() && !it->is_null())
        r.actions = json::arrayOf<RuleAction>(*it);
    return r;
}

} // namespace json

} // namespace sorv
