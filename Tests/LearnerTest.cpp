/*
 * Checks how the learner turns file names into glob patterns and how it draws lessons from undone
 * and moved-out items. The first group calls static helpers on plain strings and JSON; the second
 * runs a Learner on a real Store inside a temporary home. There a test either hands made-up
 * records to learnFromUndo, or writes a file, journals the move that would have put it there,
 * shifts the file and calls checkMovedOut. Results are read back through the learner or as raw
 * settings such as "learnSeenOps" and "learnCounts", so those key names and their JSON shapes are
 * fixed here as well.
 */
#include "journal/Learner.h"

#include "TestSupport.h"
#include "journal/JournalRecords.h"
#include "journal/Store.h"
#include "model/Plan.h"
#include "model/Profile.h"
#include "values/PathText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <thread>
#include <unistd.h>

using namespace sorv;

// A pattern is the lower-cased name with its runs of digits turned into stars, so "IMG_1234.JPG"
// becomes "img_*.jpg". In "scan 001 (2).pdf" the two stars are joined only by " (", so they
// collapse into one, and the closing ")" is stripped from the end, which leaves "scan *.pdf".
TEST(LearnerPatternTest, GeneralisesNamesAsInTheWorkedExamples) {
    struct Case {
        const char* name;
        const char* pattern;
    };
    const Case cases[] = {
        {"IMG_1234.JPG", "img_*.jpg"},
        {"Screenshot 2024-05-01 at 10.22.33.png", "screenshot * at *.png"},
        {"Invoice-2023.pdf", "invoice-*.pdf"},
        {"report.pdf", "report.pdf"},
        {"a1.txt", "a1.txt"},
        {"2024.csv", "2024.csv"},
        {"Notes [v].txt", "notes \\[v\\].txt"},
        {"scan 001 (2).pdf", "scan *.pdf"},
        {"copy (2).docx", "copy (*.docx"},
        // Numbers of any script, not only ASCII digits.
        {"Rapport \u0662\u0660\u0662\u0664.pdf", "rapport *.pdf"},
        {"Chapter \u216B notes.txt", "chapter * notes.txt"},
        {"Recipe \u00BD cup.txt", "recipe * cup.txt"},
        // White space in the Unicode sense: a no-break space is trailing too.
        {"Draft 3\u00A0.txt", "draft *.txt"},
        // Without an extension, and with a name ending in ".".
        {"IMG 1234", "img *"},
        {"Track 07.", "track *"},
        // Stars joined by ":" or brackets collapse; a bracket after the last star and a trailing ":" stay.
        {"Take 1:2 [3] end.mov", "take *] end.mov"},
        {"Log 12:", "log *:"},
        // Only the first "." of a multi-part extension belongs to the stem.
        {"Backup 2024.tar.gz", "backup *.tar.gz"},
        // Fewer than three letters left.
        {"ab 12.txt", "ab 12.txt"},
        // Glob characters of an unchanged name are escaped.
        {"What? *Really*.txt", "what\\? \\*really\\*.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Learner::pattern(c.name), c.pattern) << c.name;
}

// Stripping the end of the stem can produce a pattern that no longer fits the name it came from.
// The whole lower-cased name is then escaped instead, digits included: "Notes [v] 2.txt" keeps its
// 2 and gets no star, so the lesson covers that one name only.
TEST(LearnerPatternTest, APatternThatWouldMissItsOwnNameFallsBackToTheEscapedName) {
    struct Case {
        const char* name;
        const char* pattern;
    };
    const Case cases[] = {
        {"CV (English).pdf", "cv (english).pdf"}, // the stripped ")" would leave "cv (english.pdf"
        {"report_.txt", "report_.txt"},           // the stripped "_" would leave "report.txt"
        {"Notes (final).txt", "notes (final).txt"},
        {"Notes [v] 2.txt", "notes \\[v\\] 2.txt"}, // "[v]" would be a bracket expression
    };
    for (const auto& c : cases)
        EXPECT_EQ(Learner::pattern(c.name), c.pattern) << c.name;
}

// States the rule behind the fallback as a property rather than as fixed outputs. Patterns are
// lower case while these names keep their capitals, accented ones such as "ÉTÉ" too, so
// patternMatches and pattern() have to agree on letter case beyond ASCII.
TEST(LearnerPatternTest, EveryPatternMatchesTheNameItWasMadeFrom) {
    for (const char* name :
         {"IMG_1234.JPG", "Screenshot 2024-05-01 at 10.22.33.png", "Invoice-2023.pdf", "report.pdf", "a1.txt",
          "2024.csv", "Notes [v].txt", "scan 001 (2).pdf", "copy (2).docx", "CV (English).pdf", "report_.txt",
          "back\\slash 1.txt", "Ça va 2.pdf", "weird?*[name].bin", "ÉTÉ 2024 ÉCOLE.PDF",
          "Log 12:", ".hidden 12", "x.y.z 3.."})
        EXPECT_TRUE(Lesson::patternMatches(Learner::pattern(name), name))
            << name << " -> " << Learner::pattern(name);
}

// The backslash must be escaped along with the glob characters, or one in a file name would quote
// whatever follows it. Parentheses have no meaning in a glob and pass through unchanged.
TEST(LearnerPatternTest, EscapeGuardsEveryGlobCharacter) {
    EXPECT_EQ(Learner::escape("a*b?c[d]e\\f"), "a\\*b\\?c\\[d\\]e\\\\f");
    EXPECT_EQ(Learner::escape("plain (1).txt"), "plain (1).txt");
    EXPECT_EQ(Learner::escape(""), "");
}

TEST(LearnerPatternTest, SeenEntriesKeepLargeInodesExactly) {
    // The values sit at the edges of their types. The inode is 2^64 - 59, which neither a signed
    // 64-bit integer nor a double can hold, so a detour through either would change it. The .25 is
    // exact in binary, which lets the time be compared with plain equality.
    const Learner::Seen s{"/home/u/Downloads/a.pdf", -5, 2147483647, 18446744073709551557ull,
                          DateTime{720000000.25}};
    const Learner::Seen back = json::as<Learner::Seen>(json::parse(json::dump(toJson(s))));
    EXPECT_EQ(back.path, s.path);
    EXPECT_EQ(back.fsid0, -5);
    EXPECT_EQ(back.fsid1, 2147483647);
    EXPECT_EQ(back.inode, s.inode);
    EXPECT_EQ(back.at, s.at);
    // No field has a default: an entry that lacks any one of the five keys is rejected instead of
    // being filled in.
    for (const char* key : {"path", "fsid0", "fsid1", "inode", "at"}) {
        Json j = toJson(s);
        j.erase(key);
        EXPECT_THROW(json::as<Learner::Seen>(j), JsonError) << key;
    }
    // 4294967296 is 2^32, which would turn into 0 if it were cut down to 32 bits. Reading must
    // throw, because a silently narrowed number would point to a different file system.
    Json tooBig = toJson(s);
    tooBig["fsid0"] = 4294967296ll;
    EXPECT_THROW(json::as<Learner::Seen>(tooBig), JsonError);
}

// ---- The learner's state and operations, on a real store ----

namespace {

using namespace sorv::test;

// Gives each test its own home tree, store and learner. Members are built in the order written and
// destroyed in reverse: home needs tmp, the learner needs the store, and makeProfile() reads home,
// so profile has to come after it. Keep that order when adding members.
class LearnerTest : public ::testing::Test {
  protected:
    TempDir tmp;
    // Resolved up front because the learner stores canonical paths. If the temporary directory
    // were itself reached through a link, comparisons against home + "/..." would fail.
    std::string home = path::resolvingSymlinks(tmp / "home");
    ScopedEnv homeEnv{"HOME", home};
    // The user's Trash lives in "Trash" under this directory, so the tests can put thrown-away
    // items there without touching the real one.
    ScopedEnv dataEnv{"XDG_DATA_HOME", home + "/.local/share"};
    Store store{tmp / "data"};
    Learner learner{store};
    Profile profile = makeProfile();

    Profile makeProfile() {
        Profile p;
        p.name = "Downloads";
        p.sourcePath = home + "/Downloads";
        makeDirs(p.sourcePath);
        return p;
    }

    struct Move {
        std::string src, dst, rule;
    };

    // Journals a finished tidy of the setup whose moves all happened; gives the operation ids.
    std::vector<std::int64_t> journal(const std::vector<Move>& moves) {
        // Only records are written here; no file is moved. A test that goes on to call
        // checkMovedOut must put the item at dst itself, usually with filed(). The plan is made
        // from the current value of the profile member, so a test can journal for another setup by
        // swapping that member first.
        Plan plan;
        plan.profileID = profile.id;
        plan.profileName = profile.name;
        plan.source = profile.sourceURL();
        const std::string run = Uuid::random().text();
        // The run comes first because the operations are inserted under its id, and it is finished
        // only after they have all been marked done.
        store.beginRun(run, plan, RunTrigger::manual);
        std::vector<NewOp> ops;
        int seq = 0;
        for (const auto& m : moves) {
            NewOp op;
            op.seq = ++seq;
            op.item = m.src;
            op.kind = OpKind::move;
            op.src = m.src;
            op.dst = m.dst;
            op.rule = m.rule;
            ops.push_back(op);
        }
        // The ids are assigned by the store and come back in the order of the moves, so ids[0]
        // belongs to the first move. The tests rely on this when they compare them with
        // "learnSeenOps".
        auto ids = store.insertOps(run, ops);
        std::vector<OpUpdate> done;
        for (auto id : ids) {
            OpUpdate u;
            u.id = id;
            u.state = OpState::done;
            done.push_back(u);
        }
        store.update(done);
        store.finishRun(run, RunStatus::done);
        return ids;
    }

    // A file a rule filed into `folder` of the home tree.
    std::string filed(const std::string& rel) {
        const std::string p = home + "/" + rel;
        writeFile(p, "x");
        return p;
    }

    // ASSERT needs a function that returns void, and it leaves only this helper, not the calling
    // test. rename() creates no folders, hence the makeDirs, and cannot cross file systems, so
    // both paths must lie on the same one.
    void moveAway(const std::string& from, const std::string& to) {
        makeDirs(path::deletingLastComponent(to));
        ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from;
    }

    // A missing setting gives an empty map, so counts().empty() holds whether nothing was written
    // or an empty object was. Looking up an absent key with [] gives 0, which makes a failed check
    // readable.
    std::map<std::string, std::int64_t> counts() {
        std::map<std::string, std::int64_t> out;
        if (auto j = store.settingJson("learnCounts"))
            for (const auto& [k, v] : j->items())
                out[k] = v.get<std::int64_t>();
        return out;
    }

    // Builds a record in memory for learnFromUndo without journaling it. A rule of nullopt stands
    // for an item that no rule handled, and extra carries the marker that tells special trash
    // operations apart.
    OpRecord op(OpKind kind, std::optional<std::string> rule, std::string src,
                std::optional<std::string> extra = {}) {
        OpRecord o;
        o.kind = kind;
        o.rule = std::move(rule);
        o.src = std::move(src);
        // Reads o.src, not src, because the parameter has already been moved from.
        o.dst = "/elsewhere/" + path::lastComponent(o.src);
        o.extra = std::move(extra);
        return o;
    }

    // The setup id is optional text, not a Uuid, so that a test can pass a run without one or with
    // one that does not parse.
    RunRecord runOf(std::optional<std::string> profileID) {
        RunRecord r;
        r.id = Uuid::random().text();
        r.profileID = std::move(profileID);
        return r;
    }
};

} // namespace

TEST_F(LearnerTest, LearningIsOnUntilTurnedOff) {
    EXPECT_TRUE(learner.enabled());
    learner.setEnabled(false);
    // A second Learner on the same store sees the change, so the switch is kept in the store and
    // not in the object.
    EXPECT_FALSE(Learner(store).enabled());
    // A value of the wrong type counts as no value, and the default of on applies again even
    // though false was stored before.
    store.setSettingJson("learnEnabled", Json("yes"));
    EXPECT_TRUE(learner.enabled());
}

TEST_F(LearnerTest, ListsReadBackAndAnUnreadableListReadsAsEmpty) {
    const Lesson a(Lesson::Kind::keepOut, profile.id, "PDFs", "a*", "x"),
        b(Lesson::Kind::leaveAlone, {}, {}, "/p", "y");
    learner.setLessons({a, b});
    EXPECT_EQ(learner.lessons(), (std::vector<Lesson>{a, b}));
    // Damages only the second of two entries. The first is still well formed, yet the list as a
    // whole reads as empty: there is no partial result.
    Json stored = *store.settingJson("lessons");
    stored[1].erase("pattern");
    store.setSettingJson("lessons", stored);
    EXPECT_TRUE(learner.lessons().empty());

    const RuleSuggestion s{Uuid::random(), profile.id, "extension", "pdf",
                           "Invoices",     {"a.pdf"},  DateTime{1}};
    learner.setSuggestions({s});
    EXPECT_EQ(learner.suggestions(), std::vector<RuleSuggestion>{s});
}

TEST_F(LearnerTest, RemoveForgetsOneLessonAndKeepsTheOrder) {
    const Lesson a(Lesson::Kind::keepOut, {}, "R", "a*", "x"), b(Lesson::Kind::keepOut, {}, "R", "b*", "x"),
        c(Lesson::Kind::keepOut, {}, "R", "c*", "x");
    learner.setLessons({a, b, c});
    learner.remove(b.id);
    EXPECT_EQ(learner.lessons(), (std::vector<Lesson>{a, c}));
    // An id that is not in the list changes nothing.
    learner.remove(Uuid::random());
    EXPECT_EQ(learner.lessons(), (std::vector<Lesson>{a, c}));
}

TEST_F(LearnerTest, ResetForgetsWhatWasLearnedButNotTheSwitchOrTheExamples) {
    // Makes profile a setup the store knows, while gone is never saved. That difference is what
    // the two seenKey checks below depend on.
    store.save(profile);
    const Uuid gone = Uuid::random();
    // Off is the value to test with, since a switch that reset() had erased would read as on.
    learner.setEnabled(false);
    for (const char* key :
         {"lessons", "ruleSuggestions", "learnCounts", "learnSeenOps", "learnDismissed", "learnExamples"})
        store.setSettingJson(key, Json::array());
    store.setSettingJson(Learner::seenKey(profile.id), Json::array());
    store.setSettingJson(Learner::seenKey(gone), Json::array());
    learner.reset();
    for (const char* key : {"lessons", "ruleSuggestions", "learnCounts", "learnSeenOps", "learnDismissed"})
        EXPECT_FALSE(store.settingJson(key)) << key;
    EXPECT_FALSE(store.settingJson(Learner::seenKey(profile.id)));
    EXPECT_TRUE(store.settingJson(Learner::seenKey(gone))); // a setup that no longer exists keeps its list
    EXPECT_TRUE(store.settingJson("learnExamples"));
    EXPECT_FALSE(learner.enabled());
}

TEST_F(LearnerTest, DismissWithdrawsTheSuggestionAndRecordsItsKeyEveryTime) {
    const RuleSuggestion s{Uuid::random(), profile.id,     "name",     "scan*",
                           "~/Scans",      {"scan 1.pdf"}, DateTime{1}};
    const RuleSuggestion other{Uuid::random(), profile.id, "extension", "pdf", "Docs", {}, DateTime{2}};
    learner.setSuggestions({s, other});
    learner.dismiss(s);
    // The second call finds no suggestion left to withdraw but still appends the key, so
    // "learnDismissed" is a log with repeats and not a set.
    learner.dismiss(s);
    EXPECT_EQ(learner.suggestions(), std::vector<RuleSuggestion>{other});
    EXPECT_EQ(*store.settingJson("learnDismissed"), Json::array({s.key(), s.key()}));
}

// The spelling of the first call is the one kept. The third call differs from it only in letter
// case and adds nothing, so paths are compared without regard to case. The setup id passed in the
// first call does not limit the lesson.
TEST_F(LearnerTest, LeaveAloneKeepsOneLessonPerPathWhateverTheLetterCase) {
    writeFile(home + "/Downloads/Report.PDF");
    learner.leaveAlone(home + "/Downloads/Report.PDF", profile.id);
    learner.leaveAlone(home + "/Downloads/Report.PDF");
    learner.leaveAlone(home + "/DOWNLOADS/report.pdf");
    const auto lessons = learner.lessons();
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(lessons[0].kind, Lesson::Kind::leaveAlone);
    EXPECT_EQ(lessons[0].pattern, home + "/Downloads/Report.PDF");
    EXPECT_FALSE(lessons[0].profileID); // counts for every setup
    EXPECT_FALSE(lessons[0].ruleName);
    EXPECT_EQ(lessons[0].because, "You chose Always Leave This Alone");
    EXPECT_EQ(lessons[0].summary(), "Always leave \u201CReport.PDF\u201D alone");
}

TEST_F(LearnerTest, LeaveAloneStoresTheCanonicalPath) {
    makeDirs(home + "/Real");
    ASSERT_EQ(symlink((home + "/Real").c_str(), (home + "/Link").c_str()), 0);
    // The file itself does not exist, only the folder behind the link does. The path is still
    // resolved: "Link" becomes "Real" and the "." is dropped.
    learner.leaveAlone(home + "/Link/./a.txt");
    ASSERT_EQ(learner.lessons().size(), 1u);
    EXPECT_EQ(learner.lessons()[0].pattern, home + "/Real/a.txt");
}

TEST_F(LearnerTest, UndoTeachesTheRulesThatMovedOrTrashedItems) {
    // A record teaches if it is a move or a trash with a rule, unless its extra is "replaced"; a
    // "cross:" extra does not rule it out. Each of the other names has a number and enough letters
    // to give a pattern of its own, so one that slipped through would raise the count above three.
    const std::vector<OpRecord> reversed{
        op(OpKind::move, "PDFs", "/d/Invoice-2024.pdf"),
        op(OpKind::trash, "Old", "/d/Setup 12.dmg"),
        op(OpKind::trash, "Old", "/d/Replaced 3.txt", "replaced"), // an older item the move replaced
        op(OpKind::trash, "Old", "/d/Cross 4.txt", "cross:/t/x"),
        op(OpKind::move, std::nullopt, "/d/By hand 5.txt"),
        op(OpKind::copy, "Copies", "/d/Copy 6.txt"),
        op(OpKind::mkdir, "PDFs", "/d/Folder 7"),
        op(OpKind::tag, "Tags", "/d/Tagged 8.txt"),
        op(OpKind::zip, "Zip", "/d/Zipped 9.txt"),
        op(OpKind::trashEmpty, "Old", "/d/Empty 10"),
    };
    learner.learnFromUndo(runOf(profile.id.text()), reversed, Learner::UndoScope::wholeRun);
    const auto lessons = learner.lessons();
    ASSERT_EQ(lessons.size(), 3u);
    EXPECT_EQ(lessons[0].ruleName, "PDFs");
    EXPECT_EQ(lessons[0].pattern, "invoice-*.pdf");
    EXPECT_EQ(lessons[0].profileID, profile.id);
    EXPECT_EQ(lessons[0].kind, Lesson::Kind::keepOut);
    EXPECT_EQ(lessons[0].because, "You put \u201CInvoice-2024.pdf\u201D back with Undo");
    EXPECT_EQ(lessons[1].pattern, "setup *.dmg");
    EXPECT_EQ(lessons[2].pattern, "cross *.txt");
}

TEST_F(LearnerTest, UndoOfAWholeLargeTidyTeachesNothing) {
    struct Case {
        int candidates;
        Learner::UndoScope scope;
        std::size_t lessons;
    };
    // The limit is 25 candidates and applies to a whole run only. The first case reverses 30
    // records, 25 moves and 5 mkdirs, and still teaches 25 lessons; one more move and the undo
    // says nothing about single rules. Undoing single items has no such limit here.
    const Case cases[] = {
        {25, Learner::UndoScope::wholeRun, 25},
        {26, Learner::UndoScope::wholeRun, 0},
        {26, Learner::UndoScope::singleItem, 26},
    };
    for (const auto& c : cases) {
        // The cases share one store and reuse the rule names, so lessons left by the first case
        // would spoil the count of the second.
        learner.setLessons({});
        std::vector<OpRecord> reversed;
        // Each rule once, so every candidate makes its own lesson; non-candidates do not count.
        for (int i = 0; i < c.candidates; ++i)
            reversed.push_back(op(OpKind::move, "Rule " + std::to_string(i), "/d/a 1.txt"));
        for (int i = 0; i < 5; ++i)
            reversed.push_back(op(OpKind::mkdir, "R", "/d/f"));
        learner.learnFromUndo(runOf(profile.id.text()), reversed, c.scope);
        EXPECT_EQ(learner.lessons().size(), c.lessons) << c.candidates;
    }
}

TEST_F(LearnerTest, UndoAddsEachLessonOnce) {
    // Both names give "invoice-*.pdf" under the same rule, so the duplicate has to be caught
    // within one call as well as between the two calls.
    const std::vector<OpRecord> reversed{op(OpKind::move, "PDFs", "/d/Invoice-2023.pdf"),
                                         op(OpKind::move, "PDFs", "/d/Invoice-2024.pdf")};
    learner.learnFromUndo(runOf(profile.id.text()), reversed, Learner::UndoScope::wholeRun);
    learner.learnFromUndo(runOf(profile.id.text()), reversed, Learner::UndoScope::wholeRun);
    EXPECT_EQ(learner.lessons().size(), 1u);
    // The same rule and pattern in another setup is another lesson.
    learner.learnFromUndo(runOf(Uuid::random().text()), reversed, Learner::UndoScope::wholeRun);
    EXPECT_EQ(learner.lessons().size(), 2u);
}

TEST_F(LearnerTest, UndoOfARunWithoutAUsableSetupTeachesEverySetup) {
    for (std::optional<std::string> id :
         {std::optional<std::string>{}, std::optional<std::string>{"not a uuid"}}) {
        learner.setLessons({});
        learner.learnFromUndo(runOf(id), {op(OpKind::move, "PDFs", "/d/IMG_1.jpg")},
                              Learner::UndoScope::singleItem);
        ASSERT_EQ(learner.lessons().size(), 1u);
        // A lesson without a setup id counts for every setup, which is the fallback when the run
        // names none or its id cannot be parsed.
        EXPECT_FALSE(learner.lessons()[0].profileID);
    }
}

TEST_F(LearnerTest, NothingIsLearnedWhileLearningIsOff) {
    learner.setEnabled(false);
    learner.learnFromUndo(runOf(profile.id.text()), {op(OpKind::move, "PDFs", "/d/a 1.pdf")},
                          Learner::UndoScope::singleItem);
    const std::string dst = filed("Documents/PDF/a 1.pdf");
    journal({{home + "/Downloads/a 1.pdf", dst, "PDFs"}});
    moveAway(dst, home + "/Elsewhere/a 1.pdf");
    learner.checkMovedOut(profile, DateTime::now());
    // Looks for missing settings, not empty lists: with learning off nothing is stored at all, and
    // the moved-out item is not marked as settled either.
    EXPECT_FALSE(store.settingJson("lessons"));
    EXPECT_FALSE(store.settingJson("learnSeenOps"));
}

TEST_F(LearnerTest, MovedOutWithoutRecentMovesWritesNothing) {
    learner.checkMovedOut(profile, DateTime::now());
    EXPECT_FALSE(store.settingJson("learnSeenOps"));
    EXPECT_FALSE(store.settingJson("learnCounts"));
    EXPECT_FALSE(store.settingJson("lessons"));
    // Moves older than seven days do not count either.
    journal({{home + "/Downloads/a.pdf", filed("PDF/a.pdf"), "PDFs"}});
    // The time is passed in, so the test looks back from eight days ahead instead of backdating
    // the journal.
    learner.checkMovedOut(profile, DateTime::now().adding(8 * 86400));
    EXPECT_FALSE(store.settingJson("learnSeenOps"));
}

TEST_F(LearnerTest, TheSecondItemMovedOutOfARulesFolderTeachesIt) {
    const std::string first = filed("Documents/PDF/Invoice-2023.pdf"),
                      second = filed("Documents/PDF/Invoice-2024.pdf");
    const auto ids = journal({{home + "/Downloads/Invoice-2023.pdf", first, "PDFs"},
                              {home + "/Downloads/Invoice-2024.pdf", second, "PDFs"}});
    // Departures are counted per setup, rule and pattern, joined by "|". The two invoices differ
    // in name but share this key, which is what lets them add up.
    const std::string key = "out|" + profile.id.text() + "|PDFs|invoice-*.pdf";

    moveAway(first, home + "/Taxes/Invoice-2023.pdf");
    // The file has left its destination, the folder is still there and no Trash holds it, so the
    // user must have filed it elsewhere. That counts once and settles the operation. The second
    // invoice is still in place and stays open for later passes.
    learner.checkMovedOut(profile, DateTime::now());
    EXPECT_EQ(counts()[key], 1);
    EXPECT_TRUE(learner.lessons().empty());
    EXPECT_EQ(*store.settingJson("learnSeenOps"), Json::array({ids[0]}));

    // A later pass does not count the settled item again.
    learner.checkMovedOut(profile, DateTime::now());
    EXPECT_EQ(counts()[key], 1);

    moveAway(second, home + "/Taxes/Invoice-2024.pdf");
    // The count reaches two and the lesson is made. Its reason names the item that tipped it, not
    // the first one, and the count stays at 2 afterwards.
    learner.checkMovedOut(profile, DateTime::now());
    EXPECT_EQ(counts()[key], 2);
    const auto lessons = learner.lessons();
    ASSERT_EQ(lessons.size(), 1u);
    EXPECT_EQ(lessons[0].kind, Lesson::Kind::keepOut);
    EXPECT_EQ(lessons[0].ruleName, "PDFs");
    EXPECT_EQ(lessons[0].pattern, "invoice-*.pdf");
    EXPECT_EQ(lessons[0].profileID, profile.id);
    EXPECT_EQ(lessons[0].because,
              "You moved items like \u201CInvoice-2024.pdf\u201D out of where \u201CPDFs\u201D put them");
    EXPECT_EQ(*store.settingJson("learnSeenOps"), Json::array({ids[0], ids[1]}));
}

TEST_F(LearnerTest, MovedOutSettlesItemsTheUserDidNotFileAway) {
    // Still in place: looked at again later, never settled.
    const std::string kept = filed("PDF/kept 1.pdf");
    // Thrown away: found in the Trash by its name.
    const std::string trashed = filed("PDF/trashed 2.pdf");
    // Its folder is gone.
    const std::string folderGone = filed("Gone/folder 3.pdf");
    // A dangling link that a rule moved is still where it was put.
    const std::string link = home + "/PDF/link 4.pdf";
    // The link's target does not exist, so a check that follows links would take the item for
    // gone. It has to look at the link itself.
    ASSERT_EQ(symlink("/nonexistent/target", link.c_str()), 0);
    const auto ids = journal({{home + "/Downloads/kept 1.pdf", kept, "PDFs"},
                              {home + "/Downloads/trashed 2.pdf", trashed, "PDFs"},
                              {home + "/Downloads/folder 3.pdf", folderGone, "PDFs"},
                              {home + "/Downloads/link 4.pdf", link, "PDFs"}});
    moveAway(trashed, home + "/.local/share/Trash/files/trashed 2.pdf");
    // With the whole folder gone, the missing item says nothing about the rule's choice for that
    // one file.
    removeTree(home + "/Gone");

    learner.checkMovedOut(profile, DateTime::now());
    // Settled and counted are separate: the trashed item and the one whose folder went are not
    // looked at again, yet they add nothing to the counts. The kept file and the link are in
    // neither list, so they stay open.
    EXPECT_EQ(*store.settingJson("learnSeenOps"), Json::array({ids[1], ids[2]}));
    EXPECT_TRUE(counts().empty());
}

TEST_F(LearnerTest, AnItemThrownAwayOnAnotherDiskIsNotTakenForFiledAway) {
    if (!onDifferentDevices(home, "/dev/shm")) GTEST_SKIP() << "no second file system here";
    TempDir other("/dev/shm");
    // The Trash folder used below is shared by everything this user throws away on that file
    // system. Working the unique name of the temporary directory into the file name keeps it from
    // clashing with another item.
    const std::string name = "thrown " + path::lastComponent(other.path()) + ".pdf";
    const std::string dst = other / ("PDF/" + name);
    writeFile(dst, "x");
    const auto ids = journal({{home + "/Downloads/" + name, dst, "PDFs"}});
    // That disk's own Trash, as a file manager would use it for an item there.
    const std::string trashed = "/dev/shm/.Trash-" + std::to_string(getuid()) + "/files/" + name;
    moveAway(dst, trashed);
    learner.checkMovedOut(profile, DateTime::now());
    // The item now lies outside both temporary directories, so their cleanup would not reach it.
    std::remove(trashed.c_str());
    EXPECT_EQ(*store.settingJson("learnSeenOps"), Json::array({ids[0]}));
    EXPECT_TRUE(counts().empty());
}

TEST_F(LearnerTest, MovedOutSettlesItemsTheSystemMovedOnLater) {
    const std::string first = filed("PDF/a 1.pdf");
    const auto ids = journal({{home + "/Downloads/a 1.pdf", first, "PDFs"}});
    const std::string later = home + "/Archive/a 1.pdf";
    // On disk this looks just like a user filing the item away. Only the second journaled move,
    // whose src is the first one's dst, shows that a tidy did it.
    moveAway(first, later);
    // A second tidy (of another setup) moved it on.
    const Profile mine = profile;
    // journal() reads the profile member, so it is swapped for a second setup and put back before
    // the check, which must run for the setup that made the first move.
    profile = makeProfile();
    profile.sourcePath = home + "/PDF";
    journal({{first, later, "Archive"}});
    profile = mine;
    learner.checkMovedOut(profile, DateTime::now());
    EXPECT_EQ(*store.settingJson("learnSeenOps"), Json::array({ids[0]}));
    EXPECT_TRUE(counts().empty());
}

TEST_F(LearnerTest, SettledOperationsKeepTheLargestFiveThousand) {
    Json seeded = Json::array();
    // Fills the list to its limit with -5000 to -1, all below the id the store hands out. Settling
    // one more makes 5001 entries, so the smallest, -5000, is dropped: the list then starts at
    // -4999 and ends with the new id.
    for (std::int64_t i = -5000; i < 0; ++i)
        seeded.push_back(i);
    store.setSettingJson("learnSeenOps", seeded);
    const std::string a = filed("PDF/a 1.pdf");
    const auto ids = journal({{home + "/Downloads/a 1.pdf", a, "PDFs"}});
    moveAway(a, home + "/Away/a 1.pdf");
    learner.checkMovedOut(profile, DateTime::now());
    const Json stored = *store.settingJson("learnSeenOps");
    ASSERT_EQ(stored.size(), 5000u);
    EXPECT_EQ(stored.front(), -4999);
    EXPECT_EQ(stored.back(), ids[0]);
}

TEST_F(LearnerTest, AfterResetMovedOutCountsFromZero) {
    const std::string a = filed("PDF/scan 1.pdf"), b = filed("PDF/scan 2.pdf");
    journal({{home + "/Downloads/scan 1.pdf", a, "PDFs"}});
    moveAway(a, home + "/Away/scan 1.pdf");
    learner.checkMovedOut(profile, DateTime::now());
    // Clears the count of 1 and the settled list together. If only the settled list were
    // forgotten, the next pass would add two departures to the old count and reach 3.
    learner.reset();
    journal({{home + "/Downloads/scan 2.pdf", b, "PDFs"}});
    moveAway(b, home + "/Away/scan 2.pdf");
    learner.checkMovedOut(profile, DateTime::now());
    // The first item is looked at again (its settling was forgotten) and counts once more.
    EXPECT_EQ(counts()["out|" + profile.id.text() + "|PDFs|scan *.pdf"], 2);
    EXPECT_EQ(learner.lessons().size(), 1u);
}

// Both threads read the same stored list of lessons, add to it and write it back. Without a lock
// around the whole sequence, one would overwrite what the other had just added.
TEST_F(LearnerTest, ConcurrentChangesFromTwoThreadsAreAllKept) {
    constexpr int kEach = 40;
    std::thread undo([&] {
        for (int i = 0; i < kEach; ++i)
            learner.learnFromUndo(runOf(profile.id.text()),
                                  {op(OpKind::move, "Rule " + std::to_string(i), "/d/a 1.txt")},
                                  Learner::UndoScope::singleItem);
    });
    // The undo thread varies the rule name and this loop varies the path, so no two lessons are
    // duplicates and all 80 must be there after the join. A smaller number means lost updates.
    for (int i = 0; i < kEach; ++i)
        learner.leaveAlone(home + "/Downloads/item " + std::to_string(i));
    undo.join();
    EXPECT_EQ(learner.lessons().size(), 2u * kEach);
}
