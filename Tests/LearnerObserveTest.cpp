/*
 * Checks how Learner notices files that the user moves out of a source folder by hand and turns
 * repeated moves into rule suggestions. Each observe call compares the folder with the list
 * remembered from the call before, so a test needs one look before the move and one after it.
 * Counts, examples and the remembered list are kept as JSON settings in the Store, where the
 * fixture's helpers read them directly. The tests then vary where the file went, how old the
 * memory is and what has been dismissed or filed by the program itself.
 */
#include "journal/Learner.h"

#include "TestSupport.h"
#include "journal/JournalRecords.h"
#include "journal/Store.h"
#include "model/Plan.h"
#include "model/Profile.h"
#include "model/Rule.h"
#include "values/PathText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

using namespace sorv;
using namespace sorv::test;

namespace {

class LearnerObserveTest : public ::testing::Test {
  protected:
    TempDir tmp;
    // Links are resolved because remembered paths are compared as text; a temporary folder reached
    // through a link would otherwise have two spellings.
    std::string home = path::resolvingSymlinks(tmp / "home");
    ScopedEnv homeEnv{"HOME", home};
    // Puts the data folder, and with it the Trash used further down, below the temporary home.
    ScopedEnv dataEnv{"XDG_DATA_HOME", home + "/.local/share"};
    Store store{tmp / "data"};
    Learner learner{store};
    Profile profile = makeProfile();
    std::string downloads = home + "/Downloads";
    // The tests keep their own clock, so ages can be set exactly and no test has to wait.
    DateTime now = DateTime::now();

    static Profile makeProfile() {
        Profile p;
        p.name = "Downloads";
        p.sourcePath = "~/Downloads";
        return p;
    }

    void SetUp() override { makeDirs(downloads); }

    // One look at the source folder, a minute after the previous one.
    void look() {
        // The clock moves before the look, so afterwards now is the time stored with the entries.
        now = now.adding(60);
        learner.observe(profile, now);
    }

    void put(const std::string& name) { writeFile(downloads + "/" + name, "x"); }

    // A rename within the temporary folder keeps the file's inode number, which the remembered
    // entries also hold. Copying and deleting would give the file a new one.
    void fileByHand(const std::string& name, const std::string& folder) {
        makeDirs(folder);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(std::rename((downloads + "/" + name).c_str(), (folder + "/" + name).c_str()), 0) << name;
    }

    // Reads the stored count rather than asking the learner. A key that was never written counts
    // as zero.
    std::int64_t count(const std::string& match, const std::string& value, const std::string& folder) {
        auto j = store.settingJson("learnCounts");
        const std::string key = filedByHandKey(profile.id, match, value, folder);
        if (!j || !j->contains(key)) return 0;
        return j->at(key).get<std::int64_t>();
    }

    std::vector<std::string> examples(const std::string& match, const std::string& value,
                                      const std::string& folder) {
        auto j = store.settingJson("learnExamples");
        const std::string key = filedByHandKey(profile.id, match, value, folder);
        if (!j || !j->contains(key)) return {};
        return j->at(key).get<std::vector<std::string>>();
    }

    std::vector<Learner::Seen> seen() {
        auto j = store.settingJson(Learner::seenKey(profile.id));
        return j ? json::arrayOf<Learner::Seen>(*j) : std::vector<Learner::Seen>{};
    }

    // Three invoices filed by hand into ~/Documents/Invoices between two looks.
    void fileThreeInvoices() {
        for (const char* n : {"Invoice-2023.pdf", "Invoice-2024.pdf", "Invoice-2025.pdf"})
            put(n);
        // This look must come before the files move: a file that was never seen in the source
        // cannot be noticed as gone.
        look();
        for (const char* n : {"Invoice-2023.pdf", "Invoice-2024.pdf", "Invoice-2025.pdf"})
            fileByHand(n, home + "/Documents/Invoices");
        look();
    }
};

} // namespace

TEST_F(LearnerObserveTest, TheFirstLookOnlyRemembers) {
    put("a.pdf");
    put(".hidden");
    makeDirs(downloads + "/Folder");
    look();
    const auto list = seen();
    ASSERT_EQ(list.size(), 2u);
    std::set<std::string> paths;
    for (const auto& s : list) {
        paths.insert(s.path);
        EXPECT_EQ(s.at, now);
        EXPECT_NE(s.inode, 0u);
    }
    EXPECT_EQ(paths, (std::set<std::string>{downloads + "/a.pdf", downloads + "/Folder"}));
    // The setting may be absent or an empty object; both mean that nothing was counted.
    EXPECT_FALSE(store.settingJson("learnCounts").value_or(Json::object()).size());
    EXPECT_EQ(*store.settingJson("ruleSuggestions"), Json::array());
}

TEST_F(LearnerObserveTest, ThreeInvoicesFiledByHandSuggestANameRule) {
    fileThreeInvoices();
    const std::string folder = "~/Documents/Invoices";
    // The digits of the name become a star and the rest is lower-cased, so all three invoices
    // share one pattern. Each move also counts for the extension, but one suggestion is made, for
    // the name.
    EXPECT_EQ(count("name", "invoice-*.pdf", folder), 3);
    EXPECT_EQ(count("extension", "pdf", folder), 3);
    const auto suggestions = learner.suggestions();
    ASSERT_EQ(suggestions.size(), 1u);
    const RuleSuggestion& s = suggestions[0];
    EXPECT_EQ(s.profileID, profile.id);
    EXPECT_EQ(s.match, "name");
    EXPECT_EQ(s.value, "invoice-*.pdf");
    EXPECT_EQ(s.folder, folder);
    std::vector<std::string> names = s.examples;
    // The order of the examples is not part of what is promised, so they are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Invoice-2023.pdf", "Invoice-2024.pdf", "Invoice-2025.pdf"}));
    EXPECT_EQ(s.rule().name, "invoice-*.pdf \u2192 ~/Documents/Invoices");

    // Dismissed without adding its rule: the next invoice brings the extension suggestion.
    learner.dismiss(s);
    put("Invoice-2026.pdf");
    look();
    fileByHand("Invoice-2026.pdf", home + "/Documents/Invoices");
    look();
    const auto after = learner.suggestions();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].match, "extension");
    EXPECT_EQ(after[0].value, "pdf");
    EXPECT_EQ(after[0].folder, folder);
    // The extension was counted all along, so its suggestion arrives with all four files and not
    // just the newest.
    EXPECT_EQ(after[0].examples.size(), 4u);
}

TEST_F(LearnerObserveTest, AFourthItemAddsToTheCountButNotASecondSuggestion) {
    fileThreeInvoices();
    put("Invoice-2026.pdf");
    look();
    fileByHand("Invoice-2026.pdf", home + "/Documents/Invoices");
    look();
    EXPECT_EQ(count("name", "invoice-*.pdf", "~/Documents/Invoices"), 4);
    EXPECT_EQ(examples("name", "invoice-*.pdf", "~/Documents/Invoices").size(), 4u);
    EXPECT_EQ(learner.suggestions().size(), 1u);
}

TEST_F(LearnerObserveTest, ADismissedSuggestionNeverComesBack) {
    fileThreeInvoices();
    learner.dismiss(learner.suggestions().at(0));
    // Empties the list of open suggestions, so whatever appears later must have been made anew.
    learner.setSuggestions({}); // not even when the extension one is gone too
    // Replaces the dismissed list with both keys, name and extension; otherwise the extension
    // suggestion would come up, as it does in an earlier test.
    store.setSettingJson(
        "learnDismissed",
        Json::array({filedByHandKey(profile.id, "name", "invoice-*.pdf", "~/Documents/Invoices"),
                     filedByHandKey(profile.id, "extension", "pdf", "~/Documents/Invoices")}));
    for (const char* n : {"Invoice-2026.pdf", "Invoice-2027.pdf"}) {
        put(n);
        look();
        fileByHand(n, home + "/Documents/Invoices");
        look();
    }
    EXPECT_TRUE(learner.suggestions().empty());
    // Dismissing stops the suggestion, not the counting: three invoices plus two more make five.
    EXPECT_EQ(count("name", "invoice-*.pdf", "~/Documents/Invoices"), 5);
}

TEST_F(LearnerObserveTest, ExamplesKeepTheLastFive) {
    for (int i = 0; i < 7; ++i)
        put("Scan " + std::to_string(i) + ".pdf");
    look();
    for (int i = 0; i < 7; ++i)
        fileByHand("Scan " + std::to_string(i) + ".pdf", home + "/Scans");
    look();
    EXPECT_EQ(count("name", "scan *.pdf", "~/Scans"), 7);
    // The count goes on to 7 while the stored examples stop at 5.
    EXPECT_EQ(examples("name", "scan *.pdf", "~/Scans").size(), 5u);
    ASSERT_EQ(learner.suggestions().size(), 1u);
    EXPECT_EQ(learner.suggestions()[0].examples.size(), 3u); // made when the third was counted
}

TEST_F(LearnerObserveTest, AMoveRuleToTheSameFolderMeansNoSuggestion) {
    Rule r;
    r.name = "Invoices";
    // A disabled rule still shows that the user knows this destination, so no suggestion is made
    // for it.
    r.enabled = false; // enabled or not
    RuleAction a;
    a.kind = ActionKind::move;
    a.value = "~/Documents/Invoices";
    r.actions = {a};
    profile.rules = {r};
    fileThreeInvoices();
    EXPECT_EQ(count("name", "invoice-*.pdf", "~/Documents/Invoices"), 3);
    EXPECT_TRUE(learner.suggestions().empty());
}

TEST_F(LearnerObserveTest, NamesWithoutNumbersCountOnlyByExtension) {
    for (const char* n : {"report.pdf", "summary.pdf", "letter.pdf"})
        put(n);
    look();
    for (const char* n : {"report.pdf", "summary.pdf", "letter.pdf"})
        fileByHand(n, home + "/Papers");
    look();
    // Without digits there is nothing to turn into a star, and the plain name is not counted in
    // its place.
    EXPECT_EQ(count("name", "report.pdf", "~/Papers"), 0);
    EXPECT_EQ(count("extension", "pdf", "~/Papers"), 3);
    const auto s = learner.suggestions();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].match, "extension");
    EXPECT_EQ(s[0].summary(), "You moved 3 \u201C.pdf\u201D files into \u201C~/Papers\u201D yourself.");
}

TEST_F(LearnerObserveTest, WhereTheItemWentDecidesWhetherItCounts) {
    const std::string outside = path::resolvingSymlinks(tmp / "outside");
    const std::string dest = home + "/Sorted";
    makeDirs(outside);
    makeDirs(dest);
    // With a destination set, folders below it are labelled relative to it, and others inside the
    // home folder start with "~".
    profile.destinationPath = dest;
    struct Case {
        const char* name;
        std::string folder;               // where it is filed by hand
        std::optional<std::string> label; // the label it counts under, absent when not counted
    };
    const Case cases[] = {
        // Inside the source, which is not the destination here: labelled from home.
        {"Sub 1.txt", downloads + "/Sub", std::string("~/Downloads/Sub")},
        {"Dest 2.txt", dest + "/Texts/2024", std::string("Texts/2024")},
        {"Destroot 3.txt", dest, std::string("~/Sorted")}, // the destination itself falls to the home label
        {"Home 4.txt", home, std::string("~")},
        {"Trash 5.txt", home + "/.local/share/Trash/files", std::nullopt},
        {"Hidden 6.txt", home + "/.stash", std::nullopt},
        {"Outside 7.txt", outside, std::nullopt},
    };
    for (const auto& c : cases)
        put(c.name);
    put("Renamed 8.txt");
    look();
    for (const auto& c : cases)
        fileByHand(c.name, c.folder);
    // A rename inside the source is not filing and must add no label of its own.
    ASSERT_EQ(std::rename((downloads + "/Renamed 8.txt").c_str(), (downloads + "/New name.txt").c_str()), 0);
    look();

    auto j = store.settingJson("learnCounts").value_or(Json::object());
    std::set<std::string> labels;
    // With an empty folder the key is the part shared by all folders of this extension. Keys that
    // start with it are kept, and what remains after it is the label.
    for (const auto& [key, value] : j.items())
        if (key.rfind(filedByHandKey(profile.id, "extension", "txt", ""), 0) == 0)
            labels.insert(key.substr(filedByHandKey(profile.id, "extension", "txt", "").size()));
    std::set<std::string> expected;
    for (const auto& c : cases)
        if (c.label) expected.insert(*c.label);
    // Comparing whole sets also catches moves that should not count, because Trash, hidden and
    // outside folders would show up as extra labels.
    EXPECT_EQ(labels, expected);
}

TEST_F(LearnerObserveTest, WithoutADestinationFoldersInsideTheSourceAreRelative) {
    put("Scan 1.pdf");
    look();
    fileByHand("Scan 1.pdf", downloads + "/Scans");
    look();
    // The label is "Scans" here, where the test above, with a destination, gives "~/Downloads/Sub"
    // for a similar folder.
    EXPECT_EQ(count("name", "scan *.pdf", "Scans"), 1);
}

TEST_F(LearnerObserveTest, ItemsTheSystemFiledDoNotCount) {
    put("Scan 1.pdf");
    look();
    fileByHand("Scan 1.pdf", home + "/Scans");
    Plan plan;
    plan.profileID = profile.id;
    plan.profileName = profile.name;
    plan.source = downloads;
    const std::string run = Uuid::random().text();
    // The run is begun first, and its operation is then stored under the same run ID.
    store.beginRun(run, plan, RunTrigger::manual);
    NewOp op;
    // The operation has the same source and target as the move above, which is how the second look
    // can tell that it was not made by hand.
    op.seq = 1;
    op.item = op.src = downloads + "/Scan 1.pdf";
    op.dst = home + "/Scans/Scan 1.pdf";
    op.rule = "Scans";
    (void)store.insertOps(run, {op});
    look();
    EXPECT_EQ(count("name", "scan *.pdf", "~/Scans"), 0);
}

TEST_F(LearnerObserveTest, ALookThirtyDaysOldOrOlderTellsNothing) {
    put("Scan 1.pdf");
    put("Scan 2.pdf");
    look();
    fileByHand("Scan 1.pdf", home + "/Scans");
    fileByHand("Scan 2.pdf", home + "/Scans");
    // Age the remembered entries: one exactly 30 days old, one just younger.
    Json list = *store.settingJson(Learner::seenKey(profile.id));
    for (auto& e : list) {
        const bool first = e.at("path").get<std::string>().find("Scan 1") != std::string::npos;
        // The next look comes 60 seconds later, so the extra 60 makes the ages exact: 2592000
        // seconds, or 30 days, for Scan 1, and 2591000 for Scan 2. The limit itself is already too
        // old.
        e["at"] = now.adding(first ? -2592000.0 + 60 : -2591000.0 + 60).sinceReference;
    }
    store.setSettingJson(Learner::seenKey(profile.id), list);
    look();
    EXPECT_EQ(count("name", "scan *.pdf", "~/Scans"), 1);
    EXPECT_EQ(examples("name", "scan *.pdf", "~/Scans"), std::vector<std::string>{"Scan 2.pdf"});
}

TEST_F(LearnerObserveTest, TheSeenListHoldsAtMostFiveThousandNamesAndNoDotFiles) {
    for (int i = 0; i < 5010; ++i)
        put("f" + std::to_string(i));
    for (int i = 0; i < 20; ++i)
        put(".dot" + std::to_string(i));
    look();
    const auto list = seen();
    EXPECT_LE(list.size(), 5000u);
    // There are 5030 names in all. If all 20 dot-files fall among the first 5000, 4980 names
    // remain.
    EXPECT_GE(list.size(), 4980u); // the first 5000 names of the listing, less the dot-files among them
    for (const auto& s : list)
        EXPECT_NE(path::lastComponent(s.path).front(), '.');
}

TEST_F(LearnerObserveTest, ANameThatIsNotUtf8IsLeftOutAndTheRestIsStillRemembered) {
    put("good 1.pdf");
    // The byte 0xFF never occurs in UTF-8. The space after it also ends the escape, which would
    // otherwise take in a following hex digit.
    put("bad\xff 2.pdf");
    look();
    const auto list = seen();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, downloads + "/good 1.pdf");
}

TEST_F(LearnerObserveTest, NothingIsReadOrWrittenWhenTheSourceCannotBeListedOrLearningIsOff) {
    put("a 1.pdf");
    look();
    const Json before = *store.settingJson(Learner::seenKey(profile.id));
    removeTree(downloads);
    look();
    // A source that cannot be listed must not be taken for an empty one, or the remembered names
    // would be lost.
    EXPECT_EQ(*store.settingJson(Learner::seenKey(profile.id)), before);

    makeDirs(downloads);
    // The folder exists again but is empty, so a look that still ran would replace the remembered
    // list with an empty one.
    learner.setEnabled(false);
    look();
    EXPECT_EQ(*store.settingJson(Learner::seenKey(profile.id)), before);
}
