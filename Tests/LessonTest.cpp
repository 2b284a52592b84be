/*
 * Pins down how Lesson and RuleSuggestion behave: the text they show, when a lesson keeps a rule
 * away from an item, the JSON they read and write, and the Rule a suggestion turns into. Most
 * lessons come from keepOut and are asked through blocks with a plain path, name, rule name and
 * setup; the last test passes a scanned item and a Rule instead. The tests of strict JSON reading
 * start from the JSON of a valid object and spoil a copy, so a failure points to the change just
 * made.
 */
#include "journal/Lesson.h"

#include "TestSupport.h"
#include "values/PathText.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// The parse result is dereferenced unchecked while the program starts up, so both literals must
// stay valid UUIDs. They differ only in their first eight digits.
const Uuid kSetup = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kOther = *Uuid::parse("99999999-2222-4333-8444-555555555555");

// Leaving out the setup makes a lesson that holds in every setup; passing one limits it to that
// setup.
Lesson keepOut(std::optional<std::string> rule, std::string pattern,
               std::optional<Uuid> setup = std::nullopt) {
    return Lesson(Lesson::Kind::keepOut, setup, std::move(rule), std::move(pattern),
                  "You put it back with Undo");
}

} // namespace

TEST(LessonTest, SummariesNameTheItemOrTheRuleAndPattern) {
    // For a leaveAlone lesson the pattern is a full path. The summary shows its last component
    // alone, with the case kept.
    const Lesson alone(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, "/home/u/Downloads/Report.PDF",
                       "x");
    EXPECT_EQ(alone.summary(), "Always leave \u201CReport.PDF\u201D alone");
    EXPECT_EQ(keepOut("PDFs", "invoice*").summary(),
              "\u201CPDFs\u201D leaves items named like \u201Cinvoice*\u201D alone");
    // A missing rule name leaves the quotes empty; the summary is still built.
    EXPECT_EQ(keepOut(std::nullopt, "a*").summary(),
              "\u201C\u201D leaves items named like \u201Ca*\u201D alone");
}

TEST(LessonTest, ConstructorGivesNewIdAndCurrentTime) {
    // Taken before the lessons are built, so the creation time must fall between this and the
    // later call. The comparisons allow equality because two readings of the clock can be the
    // same.
    const DateTime before = DateTime::now();
    // Equal arguments on purpose: the ids must differ although the contents don't.
    const Lesson a = keepOut("PDFs", "x*"), b = keepOut("PDFs", "x*");
    EXPECT_NE(a.id, b.id);
    EXPECT_GE(a.created, before);
    EXPECT_LE(a.created, DateTime::now());
}

TEST(LessonTest, KeepOutBlocksOnlyItsRuleByNameAndPattern) {
    struct Case {
        const char* what;
        Lesson lesson;
        const char* name;
        const char* rule;
        std::optional<Uuid> setup;
        bool blocks;
    };
    // Case keeps just the c_str pointer, so this string must outlive the table. A hex escape
    // swallows every hex digit after it, so a letter from a to f straight after \x81 would change
    // the bytes.
    const std::string decomposedRule = "Re\xcc\x81sume\xcc\x81s"; // "Résumés" with combining accents
    // A lesson blocks when the rule name, the item name and, if it has one, the setup all fit.
    // Item names ignore case but rule names don't: invoice* covers "Invoice 2024.pdf", while a
    // lesson for PDFs says nothing about pdfs. A lesson without a rule name doesn't even fit a
    // rule whose name is empty.
    const Case cases[] = {
        {"name matches, case ignored", keepOut("PDFs", "invoice*"), "Invoice 2024.pdf", "PDFs", std::nullopt,
         true},
        {"rule name is case-sensitive", keepOut("PDFs", "invoice*"), "Invoice 2024.pdf", "pdfs", std::nullopt,
         false},
        {"another rule", keepOut("PDFs", "invoice*"), "Invoice 2024.pdf", "Images", std::nullopt, false},
        {"name does not match", keepOut("PDFs", "invoice*"), "Receipt.pdf", "PDFs", std::nullopt, false},
        {"no rule name never blocks", keepOut(std::nullopt, "*"), "a.pdf", "", std::nullopt, false},
        {"pattern upper case", keepOut("PDFs", "INVOICE*"), "invoice.pdf", "PDFs", std::nullopt, true},
        {"star matches a leading dot", keepOut("R", "*rc"), ".bashrc", "R", std::nullopt, true},
        {"star matches a slash", keepOut("R", "a*b"), "a/b", "R", std::nullopt, true},
        {"question mark is one letter, not one byte", keepOut("R", "caf?.txt"), "café.txt", "R", std::nullopt,
         true},
        {"bracket expression", keepOut("R", "scan[0-9].pdf"), "scan7.pdf", "R", std::nullopt, true},
        {"escaped bracket is literal", keepOut("R", "notes \\[v\\].txt"), "Notes [v].txt", "R", std::nullopt,
         true},
        {"escaped bracket does not act as a class", keepOut("R", "notes \\[v\\].txt"), "notes v.txt", "R",
         std::nullopt, false},
        {"canonically equal rule names", keepOut("R\u00e9sum\u00e9s", "*"), "a", decomposedRule.c_str(),
         std::nullopt, true},
        {"canonically equal names", keepOut("R", "caf\u00e9*"), "cafe\xcc\x81 menu.pdf", "R", std::nullopt,
         true},
        {"setup lesson in its setup", keepOut("R", "*", kSetup), "a", "R", kSetup, true},
        {"setup lesson in another setup", keepOut("R", "*", kSetup), "a", "R", kOther, false},
        {"setup lesson without a setup", keepOut("R", "*", kSetup), "a", "R", std::nullopt, false},
        {"lesson for every setup, no setup given", keepOut("R", "*"), "a", "R", std::nullopt, true},
        {"lesson for every setup, any setup", keepOut("R", "*"), "a", "R", kOther, true},
    };
    // The path gets the prefix /x/, so a pattern such as invoice* can only match through the
    // separate name argument.
    for (const auto& c : cases)
        EXPECT_EQ(c.lesson.blocks("/x/" + std::string(c.name), c.name, c.rule, c.setup), c.blocks) << c.what;
}

TEST(LessonTest, LeaveAloneBlocksItsPathWithAnyRuleIgnoringCase) {
    const Lesson alone(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, "/home/u/Downloads/Report.PDF",
                       "x");
    EXPECT_TRUE(alone.blocks("/home/u/Downloads/Report.PDF", "Report.PDF", "PDFs", std::nullopt));
    // This lesson names neither a rule nor a setup, so both may be anything; only the path counts,
    // and its case is ignored.
    EXPECT_TRUE(alone.blocks("/home/u/downloads/report.pdf", "report.pdf", "Anything", kSetup));
    // The whole path has to agree. Sharing its beginning isn't enough, and neither is the same
    // name in another folder, as the next line shows.
    EXPECT_FALSE(alone.blocks("/home/u/Downloads/Report.PDF.zip", "Report.PDF.zip", "PDFs", std::nullopt));
    EXPECT_FALSE(alone.blocks("/home/u/Report.PDF", "Report.PDF", "PDFs", std::nullopt));
    // The pattern is a path, never a glob.
    const Lesson starry(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, "/home/u/*", "x");
    EXPECT_FALSE(starry.blocks("/home/u/a", "a", "R", std::nullopt));
}

TEST(LessonTest, JsonRoundTripsAndOmitsAbsentOptionals) {
    Lesson full = keepOut("PDFs", "invoice-*.pdf", kSetup);
    // A fixed time with a fraction, so the trip through text also has to carry the digits after
    // the point.
    full.created = DateTime{737000000.123456};
    EXPECT_EQ(json::as<Lesson>(json::parse(json::dump(toJson(full)))), full);

    const Lesson bare(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, "/a/b",
                      "You chose Always Leave This Alone");
    // Absent optionals are left out of the object, not written as null. The setup is stored under
    // the key profileID.
    const Json j = toJson(bare);
    EXPECT_FALSE(j.contains("profileID"));
    EXPECT_FALSE(j.contains("ruleName"));
    EXPECT_EQ(j.at("kind"), "leaveAlone");
    EXPECT_EQ(j.at("id"), bare.id.text());
    // The time is written as a plain number, not as ISO 8601 text.
    EXPECT_TRUE(j.at("created").is_number());
    EXPECT_EQ(json::as<Lesson>(j), bare);
}

TEST(LessonTest, JsonReadingIsStrict) {
    // Both optionals are set here, so the object holds every key that the cases below erase or
    // overwrite.
    const Json good = toJson(keepOut("PDFs", "a*", kSetup));
    EXPECT_NO_THROW(json::as<Lesson>(good));
    {
        // Reading takes null for an absent optional and passes over keys it doesn't know, although
        // writing produces neither.
        Json j = good;
        j["profileID"] = nullptr;
        j["ruleName"] = nullptr;
        j["unknown"] = 5;
        const Lesson l = json::as<Lesson>(j);
        EXPECT_FALSE(l.profileID);
        EXPECT_FALSE(l.ruleName);
    }
    // The required keys. profileID and ruleName are not among them because a lesson may lack both.
    for (const char* key : {"id", "kind", "pattern", "because", "created"}) {
        Json j = good;
        j.erase(key);
        EXPECT_THROW(json::as<Lesson>(j), JsonError) << key;
    }
    // The kind must match its stored spelling exactly, including the case.
    for (const char* kind : {"KeepOut", "keepout", "other", ""}) {
        Json j = good;
        j["kind"] = kind;
        EXPECT_THROW(json::as<Lesson>(j), JsonError) << kind;
    }
    Json wrongType = good;
    // A number is not turned into text; the wrong type is an error.
    wrongType["pattern"] = 3;
    EXPECT_THROW(json::as<Lesson>(wrongType), JsonError);

    // One bad lesson makes the whole list unreadable.
    Json list = Json::array({good, good});
    // The second entry is the broken one, so a reader that stopped after the first good entry
    // would not throw.
    list[1].erase("pattern");
    EXPECT_THROW(json::arrayOf<Lesson>(list), JsonError);
}

TEST(RuleSuggestionTest, SummaryCountsExamples) {
    RuleSuggestion s{Uuid::random(), kSetup, "extension", "pdf", "Invoices", {"a.pdf", "b.pdf", "c.pdf"},
                     DateTime::now()};
    // An extension is stored without its dot, and the summary adds it: pdf is shown as .pdf.
    EXPECT_EQ(s.summary(), "You moved 3 \u201C.pdf\u201D files into \u201CInvoices\u201D yourself.");
    s.match = "name";
    s.value = "scan*";
    s.examples = {"scan 1.pdf"};
    // The folder is shown as stored; the tilde is not expanded.
    s.folder = "~/Documents/Scans";
    EXPECT_EQ(s.summary(),
              "You moved 1 items named like \u201Cscan*\u201D into \u201C~/Documents/Scans\u201D yourself.");
}

TEST(RuleSuggestionTest, KeyJoinsItsPartsUnescaped) {
    // The value contains the separator itself, which shows that parts go into the key as they are.
    // The random id and the time stay out of the key, so suggestions that agree in setup, match,
    // value and folder share one.
    const RuleSuggestion s{Uuid::random(), kSetup, "name", "a|b*", "~/Docs", {}, DateTime::now()};
    EXPECT_EQ(s.key(), "hand|11111111-2222-4333-8444-555555555555|name|a|b*|~/Docs");
}

TEST(RuleSuggestionTest, JsonRoundTripsAndEveryKeyIsRequired) {
    const RuleSuggestion s{Uuid::random(),
                           kSetup,
                           "name",
                           "invoice-*.pdf",
                           "~/Documents/Invoices",
                           {"Invoice-2023.pdf", "Invoice-2024.pdf"},
                           DateTime{700000000.5}};
    const Json j = toJson(s);
    EXPECT_EQ(j.at("profileID"), kSetup.text());
    EXPECT_EQ(json::as<RuleSuggestion>(json::parse(json::dump(j))), s);
    // Unlike a lesson, a suggestion can't be read without its profileID.
    for (const char* key : {"id", "profileID", "match", "value", "folder", "examples", "created"}) {
        Json k = j;
        k.erase(key);
        EXPECT_THROW(json::as<RuleSuggestion>(k), JsonError) << key;
    }
    Json badExample = j;
    // A single entry that isn't text makes the whole suggestion unreadable.
    badExample["examples"] = Json::array({"a", 1});
    EXPECT_THROW(json::as<RuleSuggestion>(badExample), JsonError);
}

TEST(RuleSuggestionTest, BecomesAMoveRuleTestingExtensionOrName) {
    struct Case {
        const char* match;
        const char* value;
        const char* folder;
        const char* name;
        ConditionField field;
        ConditionOp op;
    };
    // Only "extension" gives a fileExtension condition, tested with is. Other match texts, here
    // even "other", give a glob on the name. The rule's name follows the same split: ".pdf files →
    // Invoices" against "scan* → ~/Scans".
    const Case cases[] = {
        {"extension", "pdf", "Invoices", ".pdf files \u2192 Invoices", ConditionField::fileExtension,
         ConditionOp::is},
        {"name", "scan*", "~/Scans", "scan* \u2192 ~/Scans", ConditionField::name, ConditionOp::matches},
        {"other", "x*", "F", "x* \u2192 F", ConditionField::name, ConditionOp::matches},
    };
    for (const auto& c : cases) {
        const RuleSuggestion s{Uuid::random(), kSetup,          c.match,        c.value,
                               c.folder,       {"a", "b", "c"}, DateTime::now()};
        const Rule r = s.rule();
        EXPECT_EQ(r.name, c.name);
        EXPECT_TRUE(r.enabled);
        EXPECT_FALSE(r.builtIn);
        EXPECT_EQ(r.match, MatchMode::all);
        // ASSERT ends the test here if the count is wrong; with EXPECT the lines below would index
        // an empty vector.
        ASSERT_EQ(r.conditions.size(), 1u);
        EXPECT_EQ(r.conditions[0].field, c.field) << c.match;
        EXPECT_EQ(r.conditions[0].op, c.op) << c.match;
        EXPECT_EQ(r.conditions[0].value, c.value);
        EXPECT_EQ(r.conditions[0].unit, "");
        ASSERT_EQ(r.actions.size(), 1u);
        EXPECT_EQ(r.actions[0].kind, ActionKind::move);
        EXPECT_EQ(r.actions[0].value, c.folder);
    }
}

TEST(RuleSuggestionTest, EachRuleGetsNewIds) {
    const RuleSuggestion s{Uuid::random(), kSetup, "extension", "pdf", "Invoices", {}, DateTime::now()};
    // The same suggestion is turned into a rule twice. The rule, its condition and its action each
    // get a new id, and since comparing rules takes ids into account, the two are unequal.
    const Rule a = s.rule(), b = s.rule();
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.conditions[0].id, b.conditions[0].id);
    EXPECT_NE(a.actions[0].id, b.actions[0].id);
    EXPECT_NE(a, b);
}

TEST(LessonTest, BlocksAScannedItemByItsCanonicalPath) {
    TempDir tmp;
    // The temporary folder may itself lie behind a symlink. Resolving it first makes the paths
    // below comparable with the item's canonical path.
    const std::string real = path::resolvingSymlinks(tmp.path());
    makeDirs(real + "/Real");
    ASSERT_EQ(symlink((real + "/Real").c_str(), (real + "/Link").c_str()), 0);
    writeFile(real + "/Real/Report.PDF");
    // The item is reached through Link, while the lesson below names the real folder in lower
    // case. A match therefore needs both the resolved symlink and a comparison without case.
    const FileItem item(real + "/Link/Report.PDF", std::nullopt, std::nullopt, FileKind::pdf, 1, false, false,
                        false);
    Rule pdfs;
    pdfs.name = "PDFs";
    const Lesson alone(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, real + "/real/report.pdf", "x");
    EXPECT_TRUE(alone.blocks(item, pdfs, std::nullopt));
    EXPECT_TRUE(keepOut("PDFs", "report*").blocks(item, pdfs, kSetup));
    Rule other;
    other.name = "Other";
    // The pattern fits in both of these last checks; first the rule is a different one, then the
    // setup.
    EXPECT_FALSE(keepOut("PDFs", "report*").blocks(item, other, kSetup));
    EXPECT_FALSE(keepOut("PDFs", "report*", kOther).blocks(item, pdfs, kSetup));
}
