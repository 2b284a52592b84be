/*
 * Pins the rule model: the raw names of its enumerations, the operators and units each field
 * offers, the wording shown for conditions and whole rules, and the JSON form. The wording tests
 * work in two layers, first the phrase of a single condition, then the summary that joins such
 * phrases with the actions. The JSON tests separate absent or null keys, which take defaults, from
 * wrong values, which must fail the entire rule.
 */
#include "model/Rule.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Nothing ties the operator to the field, so the tests can also build pairs such as a name with
// olderThan and see how they are worded.
Condition cond(ConditionField f, ConditionOp op, std::string value, std::string unit = {}) {
    Condition c;
    c.field = f;
    c.op = op;
    c.value = std::move(value);
    c.unit = std::move(unit);
    return c;
}

RuleAction act(ActionKind k, std::string value = {}) {
    RuleAction a;
    a.kind = k;
    a.value = std::move(value);
    return a;
}

// Name, enabled and builtIn keep their defaults, so the result is a user rule that can be edited.
Rule ruleOf(MatchMode m, std::vector<Condition> cs, std::vector<RuleAction> as) {
    Rule r;
    r.match = m;
    r.conditions = std::move(cs);
    r.actions = std::move(as);
    return r;
}

using F = ConditionField;
using O = ConditionOp;
using A = ActionKind;

} // namespace

TEST(RuleTest, EnumerationsReadOnlyExactCaseNames) {
    EXPECT_EQ(matchModeFromRaw("none"), MatchMode::none);
    EXPECT_EQ(matchModeFromRaw("All"), std::nullopt);
    EXPECT_EQ(conditionFieldFromRaw("fileExtension"), F::fileExtension);
    EXPECT_EQ(conditionFieldFromRaw("Extension"), std::nullopt); // a label, not a case name
    EXPECT_EQ(conditionOpFromRaw("doesNotExist"), O::doesNotExist);
    EXPECT_EQ(conditionOpFromRaw("isnot"), std::nullopt);
    EXPECT_EQ(actionKindFromRaw("compress"), A::compress);
    EXPECT_EQ(actionKindFromRaw(" move"), std::nullopt);
    // These loops run over the full lists, so raw and its reverse lookup must agree for each
    // listed value; a new value has to be known to both.
    for (auto f : allConditionFields)
        EXPECT_EQ(conditionFieldFromRaw(raw(f)), f);
    for (auto o : allConditionOps)
        EXPECT_EQ(conditionOpFromRaw(raw(o)), o);
    for (auto a : allActionKinds)
        EXPECT_EQ(actionKindFromRaw(raw(a)), a);
}

TEST(RuleTest, FieldsOfferTheirOperatorsAndUnits) {
    EXPECT_EQ(operators(F::name).size(), 7u);
    // Checking the first or last entry fixes the order of the list as well as its contents.
    EXPECT_EQ(operators(F::name).back(), O::matches);
    EXPECT_EQ(operators(F::unzippedCopy).front(), O::exists);
    EXPECT_EQ(operators(F::source).back(), O::doesNotContain);
    ASSERT_EQ(units(F::size).size(), 3u);
    EXPECT_EQ(units(F::size)[2], "GB");
    ASSERT_EQ(units(F::dateOpened).size(), 4u);
    EXPECT_EQ(units(F::dateOpened)[3], "years");
    EXPECT_TRUE(units(F::kind).empty());
    EXPECT_EQ(label(O::doesNotExist), "doesn\u2019t exist");
    EXPECT_EQ(label(F::tag), "Tag");
    EXPECT_EQ(label(A::tag), "Add tag");
    EXPECT_FALSE(needsValue(A::trash));
    // Compress takes a value but may go without one: an empty one is summarised as the same
    // folder.
    EXPECT_TRUE(needsValue(A::compress));
    EXPECT_EQ(placeholder(A::trash), "");
    EXPECT_EQ(placeholder(A::rename), "{date} {name}");
}

TEST(RuleTest, StarterConditionsPerField) {
    // Size and dates start with a number and a unit, such as 100 MB or 30 days, kind and itemType
    // with a raw name, and the free-text fields empty.
    struct Case {
        F field;
        O op;
        const char* value;
        const char* unit;
    } cases[] = {
        {F::name, O::contains, "", ""},
        {F::fileExtension, O::is, "", ""},
        {F::kind, O::is, "image", ""},
        {F::size, O::greaterThan, "100", "MB"},
        {F::dateAdded, O::olderThan, "30", "days"},
        {F::dateOpened, O::olderThan, "30", "days"},
        {F::tag, O::is, "", ""},
        {F::source, O::contains, "", ""},
        {F::itemType, O::is, "file", ""},
        {F::unzippedCopy, O::exists, "", ""},
    };
    for (const auto& c : cases) {
        const Condition s = Condition::starter(c.field);
        EXPECT_EQ(s.field, c.field);
        // The raw field name is added to the message because one loop checks all rows and a
        // failure would not show which one it was.
        EXPECT_EQ(s.op, c.op) << raw(c.field);
        EXPECT_EQ(s.value, c.value) << raw(c.field);
        EXPECT_EQ(s.unit, c.unit) << raw(c.field);
    }
    EXPECT_NE(Condition::starter(F::size), Condition::starter(F::size)); // fresh id each time
}

TEST(RuleTest, ConditionPhrases) {
    // A value without a unit is quoted, one with a unit is not: size "100" appears in quotes,
    // while "7" with "days" doesn't. An unzippedCopy condition ignores its value. Kinds are split
    // at commas, empty pieces are dropped, and known raw names are trimmed and replaced by their
    // labels. An unknown piece stays untouched, so "image, Images" gives two spaces, one from the
    // joining ", " and one from " Images". If no piece is left, the phrase ends after the
    // operator.
    struct Case {
        Condition c;
        const char* phrase;
    } cases[] = {
        {cond(F::itemType, O::is, "file"), "Item is is file"},
        {cond(F::itemType, O::isNot, "file"), "Item is is not file"},
        {cond(F::unzippedCopy, O::exists, "ignored"), "An unzipped copy next to it exists"},
        {cond(F::unzippedCopy, O::doesNotExist, ""), "An unzipped copy next to it doesn\u2019t exist"},
        {cond(F::name, O::contains, ""), "Name contains \u201C\u201D"},
        {cond(F::kind, O::is, "image, movie"), "Kind is Image, Movie"},
        {cond(F::kind, O::is, "image,,movie"), "Kind is Image, Movie"},
        {cond(F::kind, O::is, "\timage\t,sourceCode"), "Kind is Image, Code"},
        {cond(F::kind, O::is, "image;movie"), "Kind is image;movie"},
        {cond(F::kind, O::is, "image, Images"), "Kind is Image,  Images"},
        {cond(F::kind, O::is, ""), "Kind is"},
        {cond(F::kind, O::isNot, ",,"), "Kind is not"},
        {cond(F::dateAdded, O::withinLast, "7", "days"), "Date added is within the last 7 days"},
        {cond(F::dateAdded, O::olderThan, "30", "days"), "Date added is more than 30 days old"},
        {cond(F::name, O::olderThan, "x"), "Name is more than \u201Cx\u201D old"},
        {cond(F::size, O::greaterThan, "100"), "Size is larger than \u201C100\u201D"},
        {cond(F::tag, O::is, "Red"), "Tag is \u201CRed\u201D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(phrase(c.c), c.phrase);
}

TEST(RuleTest, Summaries) {
    // Two spaces separate conditions from actions and remain even when there are no actions. "any"
    // joins phrases with "or", while "none" puts "Not:" in front and joins with "nor"; with no
    // conditions each mode shown gives "Everything". Actions are joined by commas, and a move
    // shows only its arrow and target, where copy and zip also carry a word.
    struct Case {
        Rule rule;
        const char* summary;
    } cases[] = {
        {ruleOf(MatchMode::all, {cond(F::kind, O::is, "image")}, {act(A::move, "Images")}),
         "Kind is Image  \u2192 Images"},
        {ruleOf(MatchMode::none,
                {cond(F::name, O::contains, "invoice"), cond(F::size, O::greaterThan, "100", "MB")},
                {act(A::trash)}),
         "Not: Name contains \u201Cinvoice\u201D nor Size is larger than 100 MB  Trash"},
        {ruleOf(MatchMode::all, {cond(F::dateAdded, O::olderThan, "30", "days")}, {act(A::compress)}),
         "Date added is more than 30 days old  zip \u2192 same folder"},
        {ruleOf(MatchMode::none, {}, {act(A::move, "X")}), "Everything  \u2192 X"},
        {ruleOf(MatchMode::none, {cond(F::name, O::is, "a")}, {}), "Not: Name is \u201Ca\u201D  "},
        {ruleOf(MatchMode::any, {cond(F::name, O::is, "a"), cond(F::name, O::is, "b")}, {}),
         "Name is \u201Ca\u201D or Name is \u201Cb\u201D  "},
        {ruleOf(MatchMode::all, {},
                {act(A::copy, "C"), act(A::rename, ""), act(A::tag, "Red"), act(A::compress, "Archives")}),
         "Everything  copy \u2192 C, rename \u201C\u201D, tag Red, zip \u2192 Archives"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rule.summary(), c.summary);
}

TEST(RuleTest, EditableAndTrashes) {
    // Trash comes second here, so trashes has to look at more than the first action.
    Rule r = ruleOf(MatchMode::all, {}, {act(A::move, "a"), act(A::trash)});
    EXPECT_TRUE(r.isEditable());
    EXPECT_TRUE(r.trashes());
    // This removes the trash action and leaves only the move.
    r.actions.pop_back();
    EXPECT_FALSE(r.trashes());
    r.builtIn = FileKind::pdf;
    EXPECT_FALSE(r.isEditable());
}

TEST(RuleTest, JsonRoundTripKeepsEveryField) {
    Rule r = ruleOf(MatchMode::any, {cond(F::size, O::lessThan, "5", "KB"), cond(F::kind, O::isNot, "pdf")},
                    {act(A::rename, "{date} {name}"), act(A::trash)});
    r.name = "Mine";
    // The opposite of the default, like the name above: a key lost on the way would come back as
    // its default and make the rules unequal.
    r.enabled = false;
    EXPECT_EQ(json::as<Rule>(json::parse(json::dump(toJson(r)))), r);
    EXPECT_FALSE(toJson(r).contains("builtIn"));
    r.builtIn = FileKind::model3D;
    const Json j = toJson(r);
    // The raw name is stored, not a label, and the key is left out altogether for a user rule.
    EXPECT_EQ(j["builtIn"], "model3D");
    EXPECT_EQ(j["id"], r.id.text());
    EXPECT_EQ(json::as<Rule>(j), r);
}

TEST(RuleTest, MissingKeysTakeDefaults) {
    const Rule a = json::as<Rule>(json::parse("{}"));
    EXPECT_EQ(a.name, "Rule");
    EXPECT_TRUE(a.enabled);
    EXPECT_EQ(a.builtIn, std::nullopt);
    EXPECT_EQ(a.match, MatchMode::all);
    EXPECT_TRUE(a.conditions.empty() && a.actions.empty());
    EXPECT_EQ(a.summary(), "Everything  ");
    EXPECT_NE(json::as<Rule>(json::parse("{}")), a); // a new id per reading

    // Null acts like an absent key, both in the rule itself and in the value of an action within
    // it.
    const Rule nulls = json::as<Rule>(json::parse(
        R"({"builtIn":null,"name":null,"enabled":null,"conditions":null,"actions":[{"kind":"trash","value":null}]})"));
    EXPECT_EQ(nulls.builtIn, std::nullopt);
    EXPECT_EQ(nulls.name, "Rule");
    ASSERT_EQ(nulls.actions.size(), 1u);
    EXPECT_EQ(nulls.actions[0].value, "");

    // Field and op are the two keys a condition can't do without; value and unit become empty
    // strings, and the unknown key is gone when the condition is written.
    const Condition c =
        json::as<Condition>(json::parse(R"({"field":"size","op":"lessThan","colour":"red"})"));
    EXPECT_EQ(c.value, "");
    EXPECT_EQ(c.unit, "");
    EXPECT_FALSE(toJson(c).contains("colour"));

    // Ids are read in lower case but written in upper case, so stored ids compared as plain text
    // may differ in case for the same rule.
    const Rule upper = json::as<Rule>(json::parse(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e"})"));
    EXPECT_EQ(toJson(upper)["id"], "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(RuleTest, BadJsonFailsTheWholeRule) {
    // Each text parses as JSON and must fail on conversion. Nothing is coerced, so 1 or "yes" is
    // no boolean, and names must match exactly, so "Kind" fails. A null field is no better than a
    // missing one, since field has no default. A fault inside one condition or action rejects the
    // whole rule, not just that entry.
    const char* bad[] = {
        R"([])",
        R"({"id":"not-a-uuid"})",
        R"({"id":5})",
        R"({"name":3})",
        R"({"enabled":"yes"})",
        R"({"enabled":1})",
        R"({"match":"All"})",
        R"({"builtIn":"Images"})",
        R"({"builtIn":"sourcecode"})",
        R"({"conditions":{}})",
        R"({"conditions":[{"op":"is"}]})",
        R"({"conditions":[{"field":"kind"}]})",
        R"({"conditions":[{"field":null,"op":"is"}]})",
        R"({"conditions":[{"field":"Kind","op":"is"}]})",
        R"({"conditions":[{"field":"kind","op":"is","value":["image"]}]})",
        R"({"actions":[{"value":"x"}]})",
        R"({"actions":[{"kind":"delete"}]})",
        R"({"actions":[{"kind":"move","value":7}]})",
    };
    for (const char* text : bad)
        EXPECT_THROW(json::as<Rule>(json::parse(text)), JsonError) << text;
}
