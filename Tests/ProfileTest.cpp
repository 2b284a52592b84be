/*
 * Pins how a folder profile is read from and written to JSON, which defaults stand in for absent
 * keys, how its two paths resolve, and when they count as one folder. Profiles come either from
 * JSON text through readProfile or from two paths through inPlace, and several tests send one
 * through toJson and back to compare it whole. Tests that use a leading ~ replace HOME first, so
 * that the expected paths are fixed.
 */
#include "model/Profile.h"
#include "TestSupport.h"
#include "model/BuiltInRules.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sorv;
using sorv::test::ScopedEnv;

namespace {

// Parsing and conversion both happen here. The rejected texts further down are all well-formed
// JSON, so there it is the conversion that has to throw.
Profile readProfile(const char* text) {
    return json::as<Profile>(json::parse(text));
}

// Each call draws a random id, so two calls with the same paths give unequal profiles; a test that
// needs equal ones must copy. The rule list is empty, unlike that of a profile read from "{}".
Profile inPlace(std::string source, std::optional<std::string> dest) {
    return Profile(Uuid::random(), "P", std::move(source), std::move(dest), {}, SorvOptions{}, Automation{});
}

} // namespace

TEST(ProfileTest, EnumerationsAndLabels) {
    EXPECT_EQ(clashPolicyFromRaw("replaceIfOlder"), ClashPolicy::replaceIfOlder);
    EXPECT_EQ(clashPolicyFromRaw("keepboth"), std::nullopt);
    EXPECT_EQ(scheduleKindFromRaw("Weekly"), std::nullopt);
    // "Never" is the label of ScheduleKind::off, not its raw name, so it must not be readable.
    EXPECT_EQ(scheduleKindFromRaw("Never"), std::nullopt);
    EXPECT_EQ(scheduleKindFromRaw("atLogin"), ScheduleKind::atLogin);
    EXPECT_EQ(folderLayoutFromRaw("byYear"), std::nullopt);
    EXPECT_EQ(runTriggerFromRaw("cli"), RunTrigger::cli);
    EXPECT_EQ(runTriggerFromRaw("CLI"), std::nullopt);
    EXPECT_EQ(label(RunTrigger::service), "File manager");
    EXPECT_EQ(label(ClashPolicy::skip), "Leave the new item where it is");
    EXPECT_EQ(label(ScheduleKind::off), "Never");
}

TEST(ProfileTest, FolderTemplates) {
    EXPECT_EQ(folderTemplate(FolderLayout::byKind, "PDFs"), "PDFs");
    EXPECT_EQ(folderTemplate(FolderLayout::byKindYear, "PDFs"), "PDFs/{year}");
    EXPECT_EQ(folderTemplate(FolderLayout::byKindMonth, "PDFs"), "PDFs/{year}-{month}");
    // The kind folder is put in front of the template as given: a trailing slash is not trimmed,
    // and the result has two.
    EXPECT_EQ(folderTemplate(FolderLayout::byKindYear, "PDFs/"), "PDFs//{year}");
}

TEST(ProfileTest, AutomationIsOnWhenWatchingOrScheduled) {
    Automation a;
    EXPECT_FALSE(a.isOn());
    a.schedule.kind = ScheduleKind::atLogin;
    EXPECT_TRUE(a.isOn());
    // The schedule is switched off again so that watching alone has to turn automation on.
    a.schedule.kind = ScheduleKind::off;
    a.watch = true;
    EXPECT_TRUE(a.isOn());
}

TEST(ProfileTest, EmptyObjectReadsAsDefaultSetupWithBuiltInRules) {
    const Profile a = readProfile("{}");
    const Profile b = readProfile("{}");
    // With no id in the text each reading makes a new one, so even two readings of the same text
    // differ.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.name, "Folder");
    EXPECT_EQ(a.sourcePath, "");
    EXPECT_EQ(a.destinationPath, std::nullopt);
    EXPECT_EQ(a.options, SorvOptions{});
    EXPECT_EQ(a.automation, Automation{});
    EXPECT_EQ(a.lastRun, std::nullopt);
    ASSERT_EQ(a.rules.size(), 26u);
    EXPECT_EQ(a.rules[0].id, BuiltInRules::id(FileKind::screenshot));

    // For rules and name, null means the same as an absent key and brings the default, while an
    // empty list or empty string is a real value and is kept.
    EXPECT_EQ(readProfile(R"({"rules":null})").rules.size(), 26u);
    EXPECT_TRUE(readProfile(R"({"rules":[]})").rules.empty());
    EXPECT_EQ(readProfile(R"({"name":""})").name, "");
    EXPECT_EQ(readProfile(R"({"name":null})").name, "Folder");
}

TEST(ProfileTest, NestedRecordsReadMissingKeysWithDefaults) {
    const Profile p = readProfile(R"({"automation":{"schedule":{}}, "options":{}})");
    EXPECT_EQ(p.automation, Automation{});
    EXPECT_EQ(p.options, SorvOptions{});
    const Profile w = readProfile(R"({"automation":{"schedule":{"kind":"weekly"}}})");
    // Only the kind is given, so the other three values, 9, 0 and 2, are the defaults.
    EXPECT_EQ(w.automation.schedule, (Schedule{ScheduleKind::weekly, 9, 0, 2}));
    // Reading does no range check: weekday 9 and hour 30 arrive unchanged, so code that uses a
    // schedule can't count on values within a week or a day.
    const Profile odd = readProfile(R"({"automation":{"schedule":{"weekday":9,"hour":30}}})");
    EXPECT_EQ(odd.automation.schedule.weekday, 9);
    EXPECT_EQ(odd.automation.schedule.hour, 30);
    const SorvOptions d;
    EXPECT_TRUE(d.skipBundleContents && d.skipHiddenFiles && d.removeEmptyFolders);
    EXPECT_EQ(d.tokenDate, ConditionField::dateAdded);
}

TEST(ProfileTest, JsonRoundTripOfAFullSetup) {
    Profile p = inPlace("~/Downloads", "/data/Sorted");
    p.rules = BuiltInRules::downloadsAutopilot();
    // The first three bytes become "AAEC" and the last one "/w==". The 255 brings in a slash,
    // which tells the standard Base64 alphabet from the URL-safe one.
    p.sourceBookmark = Bytes{0, 1, 2, 255};
    // Present but empty, which must survive the round trip as such, because equality tells it from
    // an absent bookmark.
    p.destinationBookmark = Bytes{};
    p.lastRun = DateTime{760000000.25};
    p.options.includeSubfolders = true;
    p.options.onClash = ClashPolicy::replaceIfOlder;
    p.options.tokenDate = ConditionField::dateModified;
    p.options.layout = FolderLayout::byKindMonth;
    p.options.leaveRecentDays = -3;
    p.automation.watch = true;
    p.automation.schedule = Schedule{ScheduleKind::daily, 22, 15, 6};
    p.automation.scheduleSince = DateTime{-12.5};
    p.automation.maxItemsWithoutPreview = 1;
    p.automation.settleSeconds = 0;
    p.automation.allowCloud = true;
    const Json j = toJson(p);
    EXPECT_EQ(j["lastRun"], 760000000.25);      // seconds since 2001 inside the database
    EXPECT_EQ(j["sourceBookmark"], "AAEC/w=="); // Base64
    // Going through dump and parse tests the text form too, including the fractions .25 and -12.5,
    // which a double holds exactly.
    EXPECT_EQ(json::as<Profile>(json::parse(json::dump(j))), p);
}

TEST(ProfileTest, OptionalKeysAreWrittenOnlyWhenPresent) {
    Profile p = inPlace("/a", std::nullopt);
    const Json j = toJson(p);
    for (const char* key : {"destinationPath", "destinationBookmark", "sourceBookmark", "lastRun"})
        EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_FALSE(j["automation"].contains("scheduleSince"));
    // Options and schedule are written in full even when they hold defaults, so adding a key to
    // either changes these counts.
    EXPECT_EQ(j["options"].size(), 12u);
    EXPECT_EQ(j["automation"]["schedule"].size(), 4u);
    EXPECT_TRUE(j["rules"].is_array());

    // An empty destination is written and read back as an empty string, not as an absent one,
    // although destinationURL treats both alike.
    p.destinationPath = "";
    const Json e = toJson(p);
    ASSERT_TRUE(e.contains("destinationPath"));
    EXPECT_EQ(json::as<Profile>(e).destinationPath, std::optional<std::string>(""));
}

TEST(ProfileTest, UnknownKeysAreDroppedAndBadValuesFailTheSetup) {
    // Unknown keys are accepted on reading but not remembered, so reading and writing a profile
    // loses them.
    const Profile p = readProfile(R"({"colour":"blue","options":{"layout":"byKindYear","shade":1}})");
    EXPECT_EQ(p.options.layout, FolderLayout::byKindYear);
    EXPECT_FALSE(toJson(p).contains("colour"));
    EXPECT_FALSE(toJson(p)["options"].contains("shade"));

    // One wrong value must fail the whole profile instead of falling back to a default. This holds
    // at depth too: the list of two rules fails for its second entry although the first, "{}", is
    // valid.
    const char* bad[] = {
        R"({"options":{"layout":"byYear"}})",
        R"({"options":{"onClash":"KeepBoth"}})",
        R"({"options":{"tokenDate":"Date added"}})",
        R"({"options":{"leaveRecentDays":1.5}})",
        R"({"options":{"skipHiddenFiles":"true"}})",
        R"({"options":[]})",
        R"({"automation":{"schedule":{"kind":"Never"}}})",
        R"({"automation":{"schedule":{"kind":"Weekly"}}})",
        R"({"automation":{"settleSeconds":"5"}})",
        R"({"automation":{"scheduleSince":"2024-01-01T00:00:00Z"}})",
        R"({"id":"zzz"})",
        R"({"sourcePath":1})",
        R"({"destinationPath":false})",
        R"({"sourceBookmark":"not base64!"})",
        R"({"rules":[{}, {"builtIn":"Images"}]})",
        R"({"rules":{}})",
        R"({"lastRun":"yesterday"})",
        R"("a setup")",
    };
    for (const char* text : bad)
        EXPECT_THROW(readProfile(text), JsonError) << text;
}

TEST(ProfileTest, SourceAndDestinationFolders) {
    ScopedEnv home("HOME", "/home/tester");
    EXPECT_EQ(inPlace("~/Downloads", std::nullopt).sourceURL(), "/home/tester/Downloads");
    EXPECT_EQ(inPlace("/x/./y/../z", std::nullopt).sourceURL(), "/x/./y/../z"); // not normalised
    EXPECT_EQ(inPlace("/src", "~/Sorted").destinationURL(), "/home/tester/Sorted");
    EXPECT_EQ(inPlace("/src", "").destinationURL(), "/src");
    // Only a truly empty destination falls back to the source; a single space counts as a path and
    // is returned as it is.
    EXPECT_EQ(inPlace("/src", " ").destinationURL(), " ");
    EXPECT_EQ(inPlace("~/src", std::nullopt).destinationURL(), "/home/tester/src");
}

TEST(ProfileTest, TidiesInPlace) {
    ScopedEnv home("HOME", "/home/tester");
    // Both paths are compared after tidying: "/Users/a/x/../Downloads" becomes
    // "/Users/a/Downloads", a trailing slash is ignored, ~ is expanded, and composed and
    // decomposed accents are equal. Upper and lower case stay different. sourceURL does none of
    // this tidying beyond expanding ~.
    struct Case {
        const char* source;
        std::optional<std::string> dest;
        bool inPlace;
    } cases[] = {
        {"/Users/a/Downloads", std::nullopt, true},
        {"/Users/a/Downloads", "", true},
        {"/Users/a/Downloads", "/Users/a/Downloads/", true},
        {"/Users/a/Downloads", "/Users/a/x/../Downloads", true},
        {"~/Downloads", "/home/tester/Downloads", true},
        {"/Users/a/Caf\u00E9", "/Users/a/Cafe\u0301", true}, // same name, other normalisation form
        {"/Users/a/Downloads", "/Users/a/downloads", false},
        {"/Users/a/Downloads", "/Users/a/Sorted", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inPlace(c.source, c.dest).tidiesInPlace(), c.inPlace)
            << c.source << " / " << c.dest.value_or("-");
}

TEST(ProfileTest, SymlinkToTheSourceIsAnotherFolder) {
    sorv::test::TempDir dir;
    sorv::test::makeDirs(dir / "real");
    // Both paths lead to the same directory on disk, yet the answer must be false: links are not
    // followed when the two are compared.
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    EXPECT_FALSE(inPlace(dir / "real", dir / "link").tidiesInPlace());
}

TEST(ProfileTest, EqualityCoversBookmarksAndLastRun) {
    const Profile a = inPlace("/a", std::nullopt);
    Profile b = a;
    EXPECT_EQ(a, b);
    b.sourceBookmark = Bytes{1};
    EXPECT_NE(a, b);
    // Going back to a copy of the first profile each time leaves a single field different, so
    // every check tests that field alone.
    b = a;
    b.lastRun = DateTime{1};
    EXPECT_NE(a, b);
    b = a;
    // An empty bookmark is still a bookmark, so it differs from none.
    b.destinationBookmark = Bytes{};
    EXPECT_NE(a, b);
}
