#pragma once
// Rules: which items a rule takes (conditions combined by a match mode) and what happens
// to them (actions), with the texts the interface shows and the JSON form rules are kept in.
//
// Rules are read leniently (a missing key takes its default, a missing "id" a new random
// one) but strictly typed: a wrong JSON type, a bad UUID or an enumeration text that is not
// exactly a case name throws JsonError and fails the whole rule, and with it the document
// that holds it. Whether a rule matches an item is the matcher's business; the engine
// carries out the actions. Plain values: any thread may use them.

#include "model/FileKind.h"
#include "values/Json.h"
#include "values/Uuid.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// ---- Enumerations (stored as their case names) ----

enum class MatchMode { all, any, none };
inline constexpr std::array allMatchModes{MatchMode::all, MatchMode::any, MatchMode::none};
std::optional<MatchMode> matchModeFromRaw(std::string_view text);
std::string_view raw(MatchMode mode);
std::string_view label(MatchMode mode);

enum class ConditionField {
    name,
    fileExtension,
    kind,
    size,
    dateAdded,
    dateCreated,
    dateModified,
    dateOpened,
    tag,
    source,
    itemType,
    unzippedCopy,
};
inline constexpr std::array allConditionFields{
    ConditionField::name,         ConditionField::fileExtension, ConditionField::kind,
    ConditionField::size,         ConditionField::dateAdded,     ConditionField::dateCreated,
    ConditionField::dateModified, ConditionField::dateOpened,    ConditionField::tag,
    ConditionField::source,       ConditionField::itemType,      ConditionField::unzippedCopy,
};
std::optional<ConditionField> conditionFieldFromRaw(std::string_view text);
std::string_view raw(ConditionField field);
std::string_view label(ConditionField field);

enum class ConditionOp {
    is,
    isNot,
    contains,
    doesNotContain,
    startsWith,
    endsWith,
    matches,
    greaterThan,
    lessThan,
    olderThan,
    withinLast,
    exists,
    doesNotExist,
};
inline constexpr std::array allConditionOps{
    ConditionOp::is,           ConditionOp::isNot,     ConditionOp::contains,   ConditionOp::doesNotContain,
    ConditionOp::startsWith,   ConditionOp::endsWith,  ConditionOp::matches,    ConditionOp::greaterThan,
    ConditionOp::lessThan,     ConditionOp::olderThan, ConditionOp::withinLast, ConditionOp::exists,
    ConditionOp::doesNotExist,
};
std::optional<ConditionOp> conditionOpFromRaw(std::string_view text);
std::string_view raw(ConditionOp op);
std::string_view label(ConditionOp op);

/// The operators the editor offers for a field; the first is the one a new condition starts with.
std::span<const ConditionOp> operators(ConditionField field);
/// The unit texts the editor offers for a field (empty for fields without units).
std::span<const std::string_view> units(ConditionField field);

enum class ActionKind { move, copy, rename, trash, tag, compress };
inline constexpr std::array allActionKinds{ActionKind::move,  ActionKind::copy, ActionKind::rename,
                                           ActionKind::trash, ActionKind::tag,  ActionKind::compress};
std::optional<ActionKind> actionKindFromRaw(std::string_view text);
std::string_view raw(ActionKind kind);
std::string_view label(ActionKind kind);
/// False only for `trash`, which takes no value.
bool needsValue(ActionKind kind);
/// Example value shown in an empty value field ("" for `trash`).
std::string_view placeholder(ActionKind kind);

// ---- Records ----

struct Condition {
    Uuid id = Uuid::random();
    ConditionField field = ConditionField::name;
    ConditionOp op = ConditionOp::contains;
    std::string value; // name text or pattern, extension, kind case names, number, tag, source, item type
    std::string unit;  // one of units(field), or empty

    /// What the editor starts from when a condition for `field` is added: a new id each call.
    static Condition starter(ConditionField field);

    bool operator==(const Condition&) const = default;
};

struct RuleAction {
    Uuid id = Uuid::random();
    ActionKind kind = ActionKind::move;
    // Folder pattern (move, copy), name pattern (rename), tag name (tag), archive folder
    // (compress; empty = the item's own folder); empty for trash. Tokens are expanded
    // by the engine when it plans.
    std::string value;

    bool operator==(const RuleAction&) const = default;
};

struct Rule {
    Uuid id = Uuid::random();
    std::string name = "Rule";
    bool enabled = true;
    std::optional<FileKind> builtIn; // set only on a kind's built-in rule
    MatchMode match = MatchMode::all;
    std::vector<Condition> conditions;
    std::vector<RuleAction> actions;

    /// Only the user's own rules may be edited; built-in ones are managed by BuiltInRules.
    bool isEditable() const { return !builtIn.has_value(); }
    /// True when any action sends the item to the Trash (automatic runs guard on this).
    bool trashes() const;
    /// One-line description: conditions, two spaces, actions ("Kind is Image  → Images").
    std::string summary() const;

    bool operator==(const Rule&) const = default;
};

/// The phrase of one condition as the rule summary shows it ("Size is larger than 100 MB").
std::string phrase(const Condition& condition);

Json toJson(const Condition& condition);
Json toJson(const RuleAction& action);
Json toJson(const Rule& rule);
Json toJson(MatchMode mode);
Json toJson(ConditionField field);
Json toJson(ConditionOp op);
Json toJson(ActionKind kind);

namespace json {
template <> MatchMode as<MatchMode>(const Json& value);
template <> ConditionField as<ConditionField>(const Json& value);
template <> ConditionOp as<ConditionOp>(const Json& value);
template <> ActionKind as<ActionKind>(const Json& value);
template <> Condition as<Condition>(const Json& value);
template <> RuleAction as<RuleAction>(const Json& value);
template <> Rule as<Rule>(const Json& value);
} // namespace json

} // namespace sorv
