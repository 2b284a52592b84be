/*
 * Covers the life of a shared rule file: it is built from rules and an optional profile, encoded
 * to JSON text, decoded again and its rules merged into another profile. Construction removes what
 * belongs to one machine or run, decode either returns a complete file or throws an ImportError
 * with a code, and importRules takes only rules that are not built in. The helpers supply a user
 * rule, a profile with its optional fields filled, and a document that lacks only the members
 * under test.
 */
#include "model/RuleFile.h"
#include "model/BuiltInRules.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// builtIn is left unset, which is what makes this a user rule for importRules. The one condition
// and one action let the tests check that both are carried over.
Rule userRule(std::string name, std::string moveTo) {
    Rule r;
    r.name = std::move(name);
    Condition c;
    c.field = ConditionField::name;
    c.op = ConditionOp::contains;
    c.value = "x";
    r.conditions = {c};
    RuleAction a;
    a.kind = ActionKind::move;
    a.value = std::move(moveTo);
    r.actions = {a};
    return r;
}

// Fills the three fields that making a file must clear, and also scheduleSince, which must stay.
Profile setupWithEverything() {
    Profile p(Uuid::random(), "Downloads", "/home/t/Downloads", "/home/t/Sorted",
              {userRule("A", "Docs/{year}")}, SorvOptions{}, Automation{});
    p.sourceBookmark = Bytes{1, 2, 3};
    p.destinationBookmark = Bytes{4};
    p.lastRun = DateTime{700000000};
    p.automation.scheduleSince = DateTime{700000123};
    return p;
}

// A normal return is a failure, and so is any other exception type, which would escape to the test
// runner. Errors from the JSON layer therefore have to reach the caller as an ImportError.
void expectNotARuleFile(const std::string& text) {
    try {
        (void)RuleFile::decode(text);
        ADD_FAILURE() << "read: " << text;
    } catch (const RuleFile::ImportError& e) {
        EXPECT_EQ(e.code(), RuleFile::ImportError::Code::notARuleFile) << text;
        EXPECT_STREQ(e.what(), "This isn\u2019t a Sorvane File rule file.");
    }
}

// The caller must pass at least one member, since a comma comes before it, and needs a version for
// the document to be readable. A member that repeats a fixed one, such as exported or rules, comes
// after it in the text.
std::string doc(const std::string& members) {
    return "{\"exported\":\"2026-01-31T09:15:00Z\",\"format\":\"sorvane-files-rules\",\"rules\":[]," +
           members + "}";
}

} // namespace

TEST(RuleFileTest, MakingAFileStripsBookmarksAndLastRunFromTheSetup) {
    const Profile p = setupWithEverything();
    const RuleFile f(p.rules, p);
    EXPECT_EQ(f.format, "sorvane-files-rules");
    EXPECT_EQ(f.version, 1);
    ASSERT_TRUE(f.profile);
    EXPECT_EQ(f.profile->sourceBookmark, std::nullopt);
    EXPECT_EQ(f.profile->destinationBookmark, std::nullopt);
    EXPECT_EQ(f.profile->lastRun, std::nullopt);
    EXPECT_EQ(f.profile->id, p.id);
    EXPECT_EQ(f.profile->destinationPath, p.destinationPath);
    EXPECT_EQ(f.profile->automation, p.automation);

    // Checked in the text as well: cleared fields must be missing from the JSON, not written as
    // null.
    const Json j = json::parse(f.encoded());
    for (const char* key : {"sourceBookmark", "destinationBookmark", "lastRun"})
        EXPECT_FALSE(j["profile"].contains(key)) << key;
    EXPECT_FALSE(json::parse(RuleFile(p.rules, std::nullopt).encoded()).contains("profile"));
}

TEST(RuleFileTest, EncodingIsSortedPrettyWithPlainSlashesAndIsoDates) {
    RuleFile f(BuiltInRules::all(), setupWithEverything());
    // Pinned so that the text below is known: 791543700 seconds after the start of 2001 is 9161
    // days, 9 hours and 15 minutes.
    f.exported = DateTime{791543700}; // 2026-01-31T09:15:00Z
    f.rules.insert(f.rules.begin(), userRule("Mine", "Work/Invoices/{year}"));
    const std::string text = f.encoded();

    // The newline and exactly two spaces match only top-level members. Without them the search
    // could hit a nested key of the same name, such as the profile's own rules.
    const auto at = [&](const char* key) { return text.find(std::string("\n  \"") + key + "\""); };
    ASSERT_NE(at("exported"), std::string::npos);
    EXPECT_LT(at("exported"), at("format"));
    EXPECT_LT(at("format"), at("profile"));
    EXPECT_LT(at("profile"), at("rules"));
    EXPECT_LT(at("rules"), at("version"));
    EXPECT_NE(text.find("\"Work/Invoices/{year}\""), std::string::npos);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find("\"exported\": \"2026-01-31T09:15:00Z\""), std::string::npos);
    const Json j = json::parse(text);
    // Dates inside the profile take the ISO form here too, whereas toJson on a profile alone
    // writes seconds. 700000123 seconds is 8101 days and 20:28:43 after the start of 2001.
    EXPECT_EQ(j["profile"]["automation"]["scheduleSince"], "2023-03-08T20:28:43Z");

    const RuleFile back = RuleFile::decode(text);
    EXPECT_EQ(back, f);
}

TEST(RuleFileTest, EveryFileWrittenReadsBackWhateverItsSetupsDates) {
    // None of these dates fits a four-digit year, so each must come back as the nearest end of the
    // years 0 to 9999. 9.3e18 is also just above the largest signed 64-bit integer, about 9.22e18,
    // and -7e10 seconds lies some 2218 years before 2001.
    for (double since : {1e300, -1e300, 9.3e18, -7e10}) {
        Profile p = setupWithEverything();
        p.automation.scheduleSince = DateTime{since};
        const RuleFile f(p.rules, p);
        RuleFile back;
        ASSERT_NO_THROW(back = RuleFile::decode(f.encoded())) << since;
        ASSERT_TRUE(back.profile && back.profile->automation.scheduleSince);
        EXPECT_EQ(back.profile->automation.scheduleSince->iso8601(),
                  since > 0 ? "9999-12-31T23:59:59Z" : "0000-01-01T00:00:00Z");
    }
}

TEST(RuleFileTest, FormatTagMustMatchExactly) {
    expectNotARuleFile(
        R"({"exported":"2026-01-31T09:15:00Z","format":"Sorvane-Files-Rules","rules":[],"version":1})");
    expectNotARuleFile(
        R"({"exported":"2026-01-31T09:15:00Z","format":"sorvane-files-rules ","rules":[],"version":1})");
    // The same kind of document with the exact tag is read, so in the two above it is the changed
    // case and the trailing space that cause the refusal.
    EXPECT_NO_THROW((void)RuleFile::decode(doc("\"version\":1")));
}

TEST(RuleFileTest, NewerVersionsAreRefusedOlderOnesRead) {
    // The document is complete apart from its version, so the reader must report the version, with
    // its own code and message, and not call the file unreadable.
    try {
        (void)RuleFile::decode(doc("\"version\":2"));
        ADD_FAILURE();
    } catch (const RuleFile::ImportError& e) {
        EXPECT_EQ(e.code(), RuleFile::ImportError::Code::tooNew);
        EXPECT_EQ(e.version(), 2);
        EXPECT_STREQ(e.what(), "This rule file was made by a newer version of Sorvane File (format 2). "
                               "Update the app to open it.");
    }
    // Only versions above the current one are refused; zero and negative numbers are read and kept
    // as they are.
    for (const char* v : {"1", "0", "-7"})
        EXPECT_EQ(RuleFile::decode(doc(std::string("\"version\":") + v)).version, std::stoll(v));
}

TEST(RuleFileTest, AnythingElseIsNotARuleFile) {
    // Stricter than reading a profile on its own: exported, format, rules and version must all be
    // there, null rules are refused, and dates must be ISO text even inside the profile, so
    // scheduleSince as 700000000 fails. The last text holds the byte 0xff, which can't occur in
    // UTF-8.
    const std::string bad[] = {
        "",
        "not json",
        "[]",
        "\"sorvane-files-rules\"",
        "{\"format\":\"sorvane-files-rules\",\"rules\":[],\"version\":1}",
        doc("\"version\":1,\"exported\":760000000"),
        R"({"exported":760000000,"format":"sorvane-files-rules","rules":[],"version":1})",
        R"({"exported":"2026-01-31 09:15:00","format":"sorvane-files-rules","rules":[],"version":1})",
        R"({"exported":"2026-01-31T09:15:00Z","rules":[],"version":1})",
        R"({"exported":"2026-01-31T09:15:00Z","format":"sorvane-files-rules","version":1})",
        R"({"exported":"2026-01-31T09:15:00Z","format":"sorvane-files-rules","rules":null,"version":1})",
        R"({"exported":"2026-01-31T09:15:00Z","format":"sorvane-files-rules","rules":[]})",
        doc("\"version\":\"1\""),
        doc("\"version\":1.5"),
        doc("\"version\":1,\"rules\":[{\"builtIn\":\"Images\"}]"),
        doc("\"version\":1,\"profile\":{\"options\":{\"layout\":\"byYear\"}}"),
        doc("\"version\":1,\"profile\":[]"),
        doc("\"version\":1,\"profile\":{\"automation\":{\"scheduleSince\":700000000}}"),
        doc("\"version\":1,\"profile\":{\"lastRun\":\"yesterday\"}"),
        "{\"exported\":\"2026-01-31T09:15:00Z\",\"format\":\"sorvane-files-rules\",\"rules\":[{\"name\":"
        "\"\xff\"}],\"version\":1}",
    };
    for (const auto& text : bad)
        expectNotARuleFile(text);
}

TEST(RuleFileTest, ProfileNullOrAbsentMeansNoSetup) {
    EXPECT_EQ(RuleFile::decode(doc("\"version\":1,\"profile\":null")).profile, std::nullopt);
    EXPECT_EQ(RuleFile::decode(doc("\"version\":1")).profile, std::nullopt);
    const auto withSetup =
        RuleFile::decode(doc("\"version\":1,\"profile\":{\"lastRun\":\"2026-01-31T09:15:00Z\"}"));
    ASSERT_TRUE(withSetup.profile);
    // A lastRun found in a file is read, although files made by the constructor never carry one.
    EXPECT_EQ(withSetup.profile->lastRun, DateTime{791543700});
    EXPECT_EQ(withSetup.profile->rules.size(), 26u); // a setup without "rules" starts with the built-in ones
}

TEST(RuleFileTest, ImportingTakesOnlyUserRulesUnderNewIdsAtTheTop) {
    const Rule a = userRule("A", "a"), b = userRule("B", "b");
    std::vector<Rule> rules = BuiltInRules::all();
    // One user rule sits among the built-in ones and one at the end, so the import has to select
    // by kind of rule, not by position, and keep the order A, B.
    rules.insert(rules.begin() + 3, a);
    rules.push_back(b);
    const RuleFile file = RuleFile::decode(RuleFile(rules, std::nullopt).encoded());

    Profile setup(Uuid::random(), "S", "/s", std::nullopt, {userRule("X", "x"), userRule("Y", "y")},
                  SorvOptions{}, Automation{});
    EXPECT_EQ(RuleFile::importRules(file, setup), 2u);
    ASSERT_EQ(setup.rules.size(), 4u);
    std::vector<std::string> names;
    for (const auto& r : setup.rules)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "X", "Y"}));
    // Imported rules get new ids, so they can't collide with the originals if those are in the
    // same profile.
    EXPECT_NE(setup.rules[0].id, a.id);
    EXPECT_EQ(setup.rules[0].conditions, a.conditions);
    EXPECT_EQ(setup.rules[0].actions, a.actions);

    // Importing again doesn't look for duplicates: the list becomes A, B, A, B, X, Y, and
    // positions 0 and 2 are two copies of A.
    EXPECT_EQ(RuleFile::importRules(file, setup), 2u);
    ASSERT_EQ(setup.rules.size(), 6u);
    EXPECT_NE(setup.rules[0].id, setup.rules[2].id);
    // Only the rule gets a new id; its conditions keep theirs, so a condition id is not unique
    // across a profile.
    EXPECT_EQ(setup.rules[0].conditions[0].id, setup.rules[2].conditions[0].id);

    const RuleFile onlyBuiltIn(BuiltInRules::all(), std::nullopt);
    // With nothing but built-in rules the count is 0 and the profile stays as it was.
    EXPECT_EQ(RuleFile::importRules(onlyBuiltIn, setup), 0u);
    EXPECT_EQ(setup.rules.size(), 6u);
}
