/*
 * Checks the ready-made rules, how a stored rule list is brought in line with them, and which
 * setup a folder is recommended. Ready-made rules keep fixed ids from call to call, but reconcile
 * recognises a built-in rule by its kind and not by its id. A recommended setup starts from the 26
 * kind rules and puts three more in front for the downloads folder or one for the desktop. Which
 * folders those are depends on the user directories file, so each test runs against its own config
 * folder and may write that file there.
 */
#include "model/BuiltInRules.h"
#include "TestSupport.h"
#include "platform/UserDirs.h"

#include <gtest/gtest.h>

#include <set>

using namespace sorv;
using sorv::test::ScopedEnv;
using sorv::test::TempDir;

namespace {

// Leaves `builtIn` unset, which is what makes reconcile treat the rule as the user's own.
Rule userRule(std::string name) {
    Rule r;
    r.name = std::move(name);
    return r;
}

// Keeps the order, so comparing two results checks length, order and identity at once, without the
// parts that differ from call to call.
std::vector<Uuid> ids(const std::vector<Rule>& rules) {
    std::vector<Uuid> out;
    for (const auto& r : rules)
        out.push_back(r.id);
    return out;
}

// Recommended setups depend on the session's user directories: point their file at a
// fresh, empty config folder so the machine's own never leaks in.
class BuiltInRulesTest : public ::testing::Test {
  protected:
    // Must stay before `xdg`, whose initializer reads this path; members are built in the order
    // they are declared.
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
    // Passed to the calls explicitly, so the results do not depend on who runs the tests.
    const std::string home = "/home/tester";
};

} // namespace

// The end of an id is the kind's position written in hexadecimal: 10 is the 16th and 1A the 26th.
// Moving a kind to another position would therefore give its rule another id. The autopilot and
// desktop rules have a range of their own, starting with A, so they cannot meet the kind ids.
TEST_F(BuiltInRulesTest, FixedIdsFollowKindPositions) {
    EXPECT_EQ(BuiltInRules::id(FileKind::image).text(), "3C5E92A7-0000-4000-8000-000000000001");
    EXPECT_EQ(BuiltInRules::id(FileKind::design).text(), "3C5E92A7-0000-4000-8000-00000000001A");
    EXPECT_EQ(BuiltInRules::id(FileKind::ebook).text(), "3C5E92A7-0000-4000-8000-000000000010");
    EXPECT_EQ(BuiltInRules::autopilotId(1).text(), "3C5E92A7-0000-4000-8000-A00000000001");
    EXPECT_EQ(BuiltInRules::desktopArchiveId().text(), "3C5E92A7-0000-4000-8000-A00000000004");
}

// The order of this list is not the order of the ids: design comes third here although its id has
// the last position. Rules are tried against these positions by index below, so a new kind shifts
// several expectations.
TEST_F(BuiltInRulesTest, AllGivesTheKindRulesInListOrder) {
    const auto rules = BuiltInRules::all();
    ASSERT_EQ(rules.size(), 26u);
    EXPECT_EQ(rules[0].builtIn, FileKind::screenshot);
    EXPECT_EQ(rules[2].builtIn, FileKind::design);
    EXPECT_EQ(rules[25].builtIn, FileKind::other);
    std::set<FileKind> off, kinds;
    for (const auto& r : rules) {
        kinds.insert(*r.builtIn);
        if (!r.enabled) off.insert(*r.builtIn);
    }
    // As many different kinds as rules, so no kind appears twice.
    EXPECT_EQ(kinds.size(), 26u);
    EXPECT_EQ(off, (std::set<FileKind>{FileKind::alias, FileKind::folder}));

    const Rule& markdown = rules[6];
    EXPECT_EQ(markdown.id, BuiltInRules::id(FileKind::markdown));
    EXPECT_EQ(markdown.name, "Markdown files");
    EXPECT_EQ(markdown.summary(), "Kind is Markdown  \u2192 Documents");
    EXPECT_FALSE(markdown.isEditable());

    const auto again = BuiltInRules::all();
    EXPECT_EQ(ids(again), ids(rules));
    // Conditions and actions get new ids on each call. Rules from two calls share their id but are
    // not equal in every part.
    EXPECT_NE(again[0].conditions[0].id, rules[0].conditions[0].id);
    EXPECT_NE(again[0].actions[0].id, rules[0].actions[0].id);
}

// A kind that is missing from the stored list is added switched off, even where all() has it on,
// so it does not start to act on files unasked.
TEST_F(BuiltInRulesTest, ReconcileOfNothingAppendsEveryKindSwitchedOff) {
    const auto out = BuiltInRules::reconcile({});
    EXPECT_EQ(ids(out), ids(BuiltInRules::all()));
    for (const auto& r : out)
        EXPECT_FALSE(r.enabled) << r.name;
}

// With no kind missing nothing is added, and the switches stay as stored: 24 on, alias and folder
// off.
TEST_F(BuiltInRulesTest, ReconcileOfCurrentRulesKeepsThem) {
    const auto all = BuiltInRules::all();
    const auto out = BuiltInRules::reconcile(all);
    ASSERT_EQ(out.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(out[i].id, all[i].id);
        EXPECT_EQ(out[i].name, all[i].name);
        EXPECT_EQ(out[i].enabled, all[i].enabled);
    }
}

TEST_F(BuiltInRulesTest, ReconcileKeepsUserRulesAndFirstBuiltInAndDropsDuplicates) {
    Rule imageOff = BuiltInRules::rule(FileKind::image);
    imageOff.enabled = false;
    Rule imageOn = BuiltInRules::rule(FileKind::image);
    const Rule a = userRule("A"), b = userRule("B");
    const auto out = BuiltInRules::reconcile({a, imageOff, b, imageOn});
    // Two user rules and 26 kinds. The second image rule is dropped although it is the one
    // switched on, because the first one found counts.
    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1].builtIn, FileKind::image);
    EXPECT_FALSE(out[1].enabled);
    EXPECT_EQ(out[2], b);
    for (std::size_t i = 3; i < out.size(); ++i) {
        EXPECT_NE(out[i].builtIn, FileKind::image);
        EXPECT_FALSE(out[i].enabled);
    }
    // The 25 kinds that were missing follow in list order, which begins with screenshot.
    EXPECT_EQ(out[3].builtIn, FileKind::screenshot);
}

// Of a stored built-in rule only its place and its switch survive; id, name, match mode,
// conditions and actions are built anew from the kind.
TEST_F(BuiltInRulesTest, ReconcileRebuildsAChangedBuiltInRuleInPlace) {
    auto stored = BuiltInRules::all();
    Rule& pdf = stored[5];
    // The index depends on the list order, so this stops the test before it alters a different
    // rule.
    ASSERT_EQ(pdf.builtIn, FileKind::pdf);
    pdf.id = Uuid::random();
    pdf.name = "My PDFs";
    pdf.enabled = false;
    pdf.match = MatchMode::none;
    pdf.conditions[0].value = "image";
    pdf.actions[0].kind = ActionKind::trash;
    const auto out = BuiltInRules::reconcile(stored);
    ASSERT_EQ(out.size(), 26u);
    const Rule& r = out[5];
    EXPECT_EQ(r.id, BuiltInRules::id(FileKind::pdf));
    EXPECT_EQ(r.name, "PDFs");
    EXPECT_FALSE(r.enabled);
    EXPECT_EQ(r.summary(), "Kind is PDF  \u2192 PDFs");
}

// Missing kinds go to the end and not back to their old places 0 and 2: 24 stored rules stay in
// front, and the two added ones keep their order among themselves.
TEST_F(BuiltInRulesTest, ReconcileAppendsMissingKindsInListOrder) {
    std::vector<Rule> stored;
    for (auto& r : BuiltInRules::all())
        if (r.builtIn != FileKind::screenshot && r.builtIn != FileKind::design) stored.push_back(r);
    const auto out = BuiltInRules::reconcile(stored);
    ASSERT_EQ(out.size(), 26u);
    EXPECT_EQ(out[24].builtIn, FileKind::screenshot);
    EXPECT_EQ(out[25].builtIn, FileKind::design);
    EXPECT_FALSE(out[24].enabled);
    EXPECT_FALSE(out[25].enabled);
}

TEST_F(BuiltInRulesTest, AFixedIdWithoutKindIsAUserRule) {
    Rule impostor = userRule("Looks built in");
    impostor.id = BuiltInRules::id(FileKind::pdf);
    std::vector<Rule> stored{impostor};
    for (auto& r : BuiltInRules::all())
        if (r.builtIn != FileKind::pdf) stored.push_back(r);
    const auto out = BuiltInRules::reconcile(stored);
    // The user rule, the 25 stored kinds and the PDF rule added at the end. The stored id does not
    // make the first one a built-in rule, so the result holds two rules with the same id.
    ASSERT_EQ(out.size(), 27u);
    EXPECT_EQ(out[0], impostor);
    EXPECT_EQ(out[26].builtIn, FileKind::pdf);
    EXPECT_FALSE(out[26].enabled);
}

TEST_F(BuiltInRulesTest, ReadyMadeRules) {
    const auto& ex = BuiltInRules::examples();
    ASSERT_EQ(ex.size(), 5u);
    // The examples are one shared list that is handed out by reference, unlike the autopilot rules
    // below, which are made anew on each call.
    EXPECT_EQ(&ex, &BuiltInRules::examples());
    EXPECT_EQ(ex[1].summary(),
              "Kind is Installer, Disk image and Date added is more than 14 days old  Trash");
    EXPECT_EQ(
        ex[2].summary(),
        "Name contains \u201Cinvoice\u201D or Name contains \u201Creceipt\u201D  \u2192 Invoices/{year}");
    EXPECT_EQ(ex[4].summary(), "Kind is Image  rename \u201C{date} {name}\u201D, \u2192 Images/{year}");
    for (const auto& r : ex)
        EXPECT_TRUE(r.isEditable() && r.enabled) << r.name;

    const auto auto1 = BuiltInRules::downloadsAutopilot();
    ASSERT_EQ(auto1.size(), 3u);
    EXPECT_EQ(ids(auto1), (std::vector<Uuid>{BuiltInRules::autopilotId(1), BuiltInRules::autopilotId(2),
                                             BuiltInRules::autopilotId(3)}));
    // Same rule ids but new condition ids, so two setups made from these rules do not share
    // conditions.
    EXPECT_NE(auto1[0].conditions[0].id, BuiltInRules::downloadsAutopilot()[0].conditions[0].id);
    EXPECT_EQ(auto1[1].summary(),
              "Kind is Archive and An unzipped copy next to it exists and Date added is more "
              "than 7 days old  Trash");
    EXPECT_EQ(auto1[2].summary(), "Last opened is more than 6 months old  \u2192 Old Items/{year}/{kind}");
    // The first two send items to the Trash; the third only moves them.
    EXPECT_TRUE(auto1[0].trashes() && auto1[1].trashes() && !auto1[2].trashes());

    const Rule desk = BuiltInRules::desktopArchive();
    EXPECT_EQ(desk.id, BuiltInRules::desktopArchiveId());
    EXPECT_EQ(desk.summary(), "Date added is more than 7 days old and Date modified is more than 7 days old  "
                              "\u2192 ~/Documents/Desktop Archive/{year}-{month}");
}

// The folder is called Downloads but does not lie in the given home, so it gets the plain kind
// rules: the whole path decides, not the name. The source path is kept as it was written, with its
// "/./".
TEST_F(BuiltInRulesTest, RecommendedSetupForAPlainFolder) {
    const Profile p = BuiltInRules::recommendedProfile("/data/./Work/Downloads", home);
    EXPECT_EQ(p.name, "Downloads");
    EXPECT_EQ(p.sourcePath, "/data/./Work/Downloads");
    EXPECT_EQ(p.destinationPath, std::nullopt);
    EXPECT_EQ(ids(p.rules), ids(BuiltInRules::all()));
    EXPECT_EQ(p.options.layout, FolderLayout::byKindYear);
    EXPECT_EQ(p.options.leaveRecentDays, 1);
    // Comparing the whole options shows that everything besides these two settings stays at its
    // default.
    SorvOptions expected;
    expected.layout = FolderLayout::byKindYear;
    expected.leaveRecentDays = 1;
    EXPECT_EQ(p.options, expected);
    // Nothing runs by itself in a recommended setup until the user changes its automation.
    EXPECT_EQ(p.automation, Automation{});
    EXPECT_NE(BuiltInRules::recommendedProfile("/data/x", home).id,
              BuiltInRules::recommendedProfile("/data/x", home).id);
}

// Downloads has 3 + 26 = 29 rules, of which 27 are on, since alias and folder are off. The desktop
// has 1 + 26 = 27, with all the kind rules off and only its archive rule on. A trailing slash,
// "/./" and "x/.." do not matter, but "downloads" in lower case is another folder.
TEST_F(BuiltInRulesTest, RecommendedSetupRecognisesDownloadsAndDesktop) {
    struct Case {
        std::string url;
        std::size_t rules;
        std::size_t enabled;
        std::int64_t leaveRecentDays;
    } cases[] = {
        {home + "/Downloads", 29, 27, 1},
        {home + "/Downloads/", 29, 27, 1},
        {home + "/./Downloads", 29, 27, 1},
        {home + "/x/../Downloads", 29, 27, 1},
        {home + "/downloads", 26, 24, 1},
        {home + "/Desktop", 27, 1, 0},
        {home + "/Desktop/", 27, 1, 0},
        {home + "/Documents", 26, 24, 1},
        {home, 26, 24, 1},
    };
    for (const auto& c : cases) {
        const Profile p = BuiltInRules::recommendedProfile(c.url, home);
        std::size_t on = 0;
        // Adds 1 for each rule that is switched on.
        for (const auto& r : p.rules)
            on += r.enabled;
        EXPECT_EQ(p.rules.size(), c.rules) << c.url;
        EXPECT_EQ(on, c.enabled) << c.url;
        EXPECT_EQ(p.options.leaveRecentDays, c.leaveRecentDays) << c.url;
        EXPECT_EQ(p.options.layout, FolderLayout::byKindYear) << c.url;
    }
    const Profile downloads = BuiltInRules::recommendedProfile(home + "/Downloads/", home);
    EXPECT_EQ(downloads.name, "Downloads");
    EXPECT_EQ(downloads.rules[0].id, BuiltInRules::autopilotId(1));
    // The three autopilot rules take places 0 to 2, so the kind rules start at 3.
    EXPECT_EQ(downloads.rules[3].id, BuiltInRules::id(FileKind::screenshot));
    const Profile desktop = BuiltInRules::recommendedProfile(home + "/Desktop", home);
    EXPECT_EQ(desktop.rules[0].id, BuiltInRules::desktopArchiveId());
    EXPECT_TRUE(desktop.rules[0].enabled);
}

TEST_F(BuiltInRulesTest, RecommendedSetupFollowsTheSessionsUserDirectories) {
    // The first download entry names the home folder itself and does not count, so the second one
    // does. "$HOME" stands for the home passed to the call, not for the one in the environment.
    sorv::test::writeFile(config / "user-dirs.dirs", "# written by the session\n"
                                                     "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                                     "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
                                                     "XDG_DOWNLOAD_DIR=\"/srv/T\u00E9l\u00E9chargements\"\n");
    EXPECT_EQ(UserDirs::desktop(home), home + "/Bureau");
    EXPECT_EQ(UserDirs::downloads(home), "/srv/T\u00E9l\u00E9chargements");

    EXPECT_EQ(BuiltInRules::recommendedProfile(home + "/Bureau", home).rules.size(), 27u);
    // Once the session names another desktop, the usual "Desktop" is a folder like any other, and
    // the same goes for "Downloads" below.
    EXPECT_EQ(BuiltInRules::recommendedProfile(home + "/Desktop", home).rules.size(), 26u);
    // A decomposed spelling of the same folder name is still that folder.
    EXPECT_EQ(BuiltInRules::recommendedProfile("/srv/Te\u0301le\u0301chargements", home).rules.size(), 29u);
    EXPECT_EQ(BuiltInRules::recommendedProfile(home + "/Downloads", home).rules.size(), 26u);
}

TEST_F(BuiltInRulesTest, UserDirectoryEntriesThatNameNoFolderFallBack) {
    // One entry names the home folder itself and the other is a relative path without quotes.
    // Neither is used, and the usual names under home take their place.
    sorv::test::writeFile(config / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME\"\n"
                                                     "XDG_DOWNLOAD_DIR=relative/path\n");
    EXPECT_EQ(UserDirs::desktop(home), home + "/Desktop");
    EXPECT_EQ(UserDirs::downloads(home), home + "/Downloads");
    // The home folder itself never gets the Desktop treatment.
    EXPECT_EQ(BuiltInRules::recommendedProfile(home, home).rules.size(), 26u);
}

TEST_F(BuiltInRulesTest, CurrentUsersHomeIsUsedByDefault) {
    // Needs to be built before `h`, which puts its path into HOME.
    TempDir fakeHome;
    ScopedEnv h("HOME", fakeHome.path());
    // No home is passed here. The 29 rules show that the folder was recognised as the downloads
    // folder of the home in the environment; the config folder is empty, so the usual name
    // applies.
    EXPECT_EQ(BuiltInRules::recommendedProfile(fakeHome / "Downloads").rules.size(), 29u);
}
