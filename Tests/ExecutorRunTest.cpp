/*
 * Drives an executor and an undoer that share one journal store over temporary folders, then
 * checks both the disk and the recorded operations. A typical test creates files, builds a plan
 * from them, runs it and reads the operations back by run id; several then undo that run. Files
 * have to exist before they are planned, because planning an item reads it from disk. Failures
 * come from name clashes, a locked or refusing database, changes made after planning, and disks
 * that refuse certain renames. Tests that loop over cases clear the folders between rounds but
 * keep the same journal.
 */
#include "RefusingDisk.h"
#include "TestSupport.h"
#include "engine/Executor.h"
#include "engine/Undoer.h"
#include "journal/Store.h"
#include "model/EngineErrors.h"
#include "model/FileItem.h"
#include "model/Paths.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

using namespace sorv;
using namespace sorv::test;

// Runs and undos of real plans on real folders with a real journal.
class ExecutorRunTest : public ::testing::Test {
  protected:
    // The order of these members matters. The directory comes first because the rest is built from
    // its path, and the environment is redirected before the store, executor and undoer exist, so
    // lookups of HOME or XDG_DATA_HOME land inside it. Destruction runs backwards, so the executor
    // and undoer go before the store they were built on, and the directory goes last.
    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    std::unique_ptr<Store> store = std::make_unique<Store>(dir / "store");
    Executor executor{*store};
    Undoer undoer{*store};

    std::string src(const std::string& rel = {}) { return rel.empty() ? dir / "src" : dir / ("src/" + rel); }
    std::string out(const std::string& rel) { return dir / ("out/" + rel); }

    // Creates both folders as well as the plan, since a run whose root is missing throws unless it
    // uses a dated output folder. Tests that want a different root overwrite it afterwards.
    Plan plan() {
        makeDirs(src());
        makeDirs(dir / "out");
        Plan p;
        p.profileName = "Downloads";
        p.source = src();
        p.root = dir / "out";
        return p;
    }
    // Reads the file at the moment of the call, so the plan holds a snapshot of what was there
    // then. The file must already exist, or value() throws. Tests that swap files after planning
    // depend on this timing.
    PlanItem item(const std::string& path, std::optional<std::string> moveTo) {
        PlanItem pi;
        pi.item = FileItem::read(path).value();
        pi.ruleName = "Rule";
        pi.moveTo = std::move(moveTo);
        return pi;
    }
    std::vector<OpRecord> ops(const RunOutcome& o) { return store->ops(o.run.id); }
};

TEST_F(ExecutorRunTest, OperationsAreJournaledInTheirFixedOrder) {
    Plan p = plan();
    writeFile(src("a.txt"), "A");
    writeFile(src("b.txt"), "B");
    writeFile(out("x/y/a.txt"), "older"); // replaced by a.txt
    // This item asks for everything at once: a zip, a copy, a tag, the replacement of an older
    // file and a move. The second item only moves, which shows where one item's operations end and
    // the next one's begin.
    PlanItem a = item(src("a.txt"), out("x/y/a.txt"));
    a.compressTo = out("zips/a.zip");
    a.copyTo = out("x/y/z/a copy.txt");
    a.addTags = {"Red"};
    a.replaces = out("x/y/a.txt");
    PlanItem b = item(src("b.txt"), out("m/n/b.txt"));
    p.items = {a, b};

    const auto outcome = executor.run(p, RunTrigger::manual);
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_EQ(outcome.run.status, RunStatus::done);
    const auto journal = ops(outcome);
    // Folders for the whole run come first, parents before children, then the operations item by
    // item. Operations 1 to 4 are the folders, 5 to 9 belong to a.txt (zip, copy, tag, trash,
    // move) and 10 moves b.txt. There is no entry for x/y, because the older file already made it
    // exist. The move comes last within an item, so the zip, copy and tag still find the file at
    // its source path.
    const std::vector<std::pair<OpKind, std::string>> expected{
        {OpKind::mkdir, out("x/y/z")}, {OpKind::mkdir, out("zips")},      {OpKind::mkdir, out("m")},
        {OpKind::mkdir, out("m/n")},   {OpKind::zip, src("a.txt")},       {OpKind::copy, src("a.txt")},
        {OpKind::tag, src("a.txt")},   {OpKind::trash, out("x/y/a.txt")}, {OpKind::move, src("a.txt")},
        {OpKind::move, src("b.txt")},
    };
    ASSERT_EQ(journal.size(), expected.size());
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].seq, static_cast<int>(i + 1));
        EXPECT_EQ(journal[i].kind, expected[i].first) << i;
        // The journal holds canonical paths, so the expected ones go through the same conversion
        // before they are compared.
        EXPECT_EQ(journal[i].src, Paths::canonical(expected[i].second)) << i;
        EXPECT_EQ(journal[i].state, OpState::done) << i;
    }
    // A tag operation has no destination path, so dst carries the added tags as JSON instead, and
    // extra is an empty JSON list for this file.
    EXPECT_EQ(journal[6].dst, R"(["Red"])");
    EXPECT_EQ(journal[6].extra, "[]");
    EXPECT_EQ(journal[7].item, Paths::canonical(src("a.txt")))
        << "the replaced item's trash belongs to the item";
    EXPECT_EQ(journal[7].extra, "replaced");
    EXPECT_TRUE(journal[8].fileID);
    EXPECT_EQ(readFile(out("x/y/a.txt")), "A");
    EXPECT_EQ(readFile(out("m/n/b.txt")), "B");

    // And all of it goes back, the replaced item included, folders made by the run removed.
    const auto undone = undoer.undo(outcome.run.id, std::nullopt, false);
    // The streamed message is evaluated only when the check fails, which is exactly when the list
    // has a front element to read.
    EXPECT_TRUE(undone.problems.empty()) << undone.problems.front().message;
    EXPECT_EQ(undone.status, RunStatus::undone);
    EXPECT_EQ(readFile(src("a.txt")), "A");
    EXPECT_EQ(readFile(src("b.txt")), "B");
    EXPECT_EQ(readFile(out("x/y/a.txt")), "older");
    EXPECT_FALSE(exists(out("m")));
    EXPECT_FALSE(exists(out("zips")));
    // Only z goes. Its parent x/y was there before the run and still holds the restored older
    // file.
    EXPECT_FALSE(exists(out("x/y/z")));
    // The journal has ten operations, four of them folders, yet the summary says 5, so its number
    // is not simply the count of operations undone.
    EXPECT_EQ(undone.summary(), "Put all 5 items back where they were.");
}

TEST_F(ExecutorRunTest, FailedItemSkipsItsLaterOperationsAndTheRunGoesOn) {
    Plan p = plan();
    writeFile(src("a.txt"), "A");
    writeFile(src("b.txt"), "B");
    // The zip is the first operation of a.txt, so a clash there leaves the copy and the move still
    // to come. Every target sits directly in the output folder, so no mkdir shifts the journal:
    // index 0 is the zip, 1 the copy, 2 the move of a.txt and 3 the move of b.txt.
    writeFile(out("taken.zip"), "in the way");
    PlanItem a = item(src("a.txt"), out("a.txt"));
    a.compressTo = out("taken.zip");
    a.copyTo = out("a copy.txt");
    p.items = {a, item(src("b.txt"), out("b.txt"))};
    const auto outcome = executor.run(p, RunTrigger::manual);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0].message, "An item with this name is already there.");
    // One failed item marks the whole run as failed, even though b.txt was moved.
    EXPECT_EQ(outcome.run.status, RunStatus::failed);
    const auto journal = ops(outcome);
    EXPECT_EQ(journal[0].state, OpState::failed);
    EXPECT_EQ(journal[1].state, OpState::skipped);
    EXPECT_EQ(journal[2].state, OpState::skipped);
    EXPECT_EQ(journal[3].state, OpState::done);
    EXPECT_TRUE(exists(src("a.txt")));
    EXPECT_TRUE(exists(out("b.txt")));
}

TEST_F(ExecutorRunTest, CancelledFromTheStartMakesFoldersOnlyAndStops) {
    Plan p = plan();
    p.options.includeSubfolders = true;
    writeFile(src("sub/a.txt"), "A");
    p.items = {item(src("sub/a.txt"), out("new/a.txt"))};
    int calls = 0;
    // Cancellation is already requested on the first check, yet the mkdir of new is done, so
    // folders are made before the request takes effect. The move is then recorded as skipped
    // rather than left planned, and progress is not reported because no item operation started.
    const auto outcome = executor.run(
        p, RunTrigger::manual, [&](const RunProgress&) { ++calls; }, [] { return true; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(outcome.run.status, RunStatus::stopped);
    const auto journal = ops(outcome);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].state, OpState::done);
    EXPECT_EQ(journal[1].state, OpState::skipped);
    EXPECT_TRUE(exists(src("sub/a.txt")));
}

TEST_F(ExecutorRunTest, MissingRootThrowsBeforeAnythingIsJournaled) {
    Plan p = plan();
    p.root = dir / "nowhere";
    EXPECT_THROW((void)executor.run(p, RunTrigger::manual), SorvError);
    EXPECT_TRUE(store->runs(10).empty());
    // A dated output folder is the exception to the rule above: its root does not exist yet
    // either, but the run makes it instead of throwing.
    p.root = dir / "out/Tidied 2026-01-01 at 10.00";
    p.options.datedOutputFolder = true;
    writeFile(src("a.txt"));
    p.items = {item(src("a.txt"), p.root + "/a.txt")};
    const auto outcome = executor.run(p, RunTrigger::manual);
    EXPECT_EQ(outcome.run.status, RunStatus::done);
    EXPECT_TRUE(exists(p.root + "/a.txt"));
}

TEST_F(ExecutorRunTest, ProgressCountsItemOperationsOnly) {
    Plan p = plan();
    for (int i = 0; i < 3; ++i) {
        writeFile(src("f" + std::to_string(i)), "x");
        p.items.push_back(item(src("f" + std::to_string(i)), out("new/f" + std::to_string(i))));
    }
    // Four operations are journaled, the mkdir of new and three moves, but the total is 3 and the
    // first report already says 1 of 3.
    std::vector<std::tuple<int, int, std::string>> seen;
    (void)executor.run(p, RunTrigger::manual,
                       [&](const RunProgress& r) { seen.emplace_back(r.done, r.total, r.current); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_tuple(1, 3, std::string("f0")));
    EXPECT_EQ(seen[2], std::make_tuple(3, 3, std::string("f2")));
}

TEST_F(ExecutorRunTest, ResultsAreWrittenInBatchesOf250) {
    Plan p = plan();
    for (int i = 0; i < 300; ++i) {
        writeFile(src("f" + std::to_string(i)), "x");
        p.items.push_back(item(src("f" + std::to_string(i)), out("f" + std::to_string(i))));
    }
    std::vector<OpState> atOp300;
    // The journal is read from inside the progress callback, while the run is still going, to see
    // what has been saved by then. Each target is directly in the output folder, so there is no
    // mkdir and file number i is operation i + 1.
    const auto outcome = executor.run(p, RunTrigger::manual, [&](const RunProgress& r) {
        if (r.done != 300) return;
        const auto runs = store->runs(1);
        for (const auto& op : store->ops(runs.front().id))
            atOp300.push_back(op.state);
    });
    ASSERT_EQ(atOp300.size(), 300u);
    // Unless half a second passed, the first batch is exactly the first 250 results.
    const auto doneCount = std::count(atOp300.begin(), atOp300.end(), OpState::done);
    // A lower bound, because a slow machine may also save by time and have more than 250 results
    // written. Index 249 is operation 250, the last of the first full batch.
    EXPECT_GE(doneCount, 250);
    EXPECT_EQ(atOp300[249], OpState::done);
    EXPECT_EQ(atOp300[299], OpState::planned) << "the current operation has no result yet";
    EXPECT_EQ(outcome.run.moved, 300);
}

TEST_F(ExecutorRunTest, EmptiedSubfoldersGoToTheTrashButNeverTheSource) {
    const struct {
        // Removing empty folders also needs subfolders to be included. With that option off, a
        // stays on disk although its only real file has moved out.
        bool includeSubfolders;
        bool expectRemoved;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        removeTree(src());
        removeTree(dir / "out");
        Plan p = plan();
        p.options.includeSubfolders = c.includeSubfolders;
        p.options.removeEmptyFolders = true;
        writeFile(src("a/b/x.txt"), "x");
        // These leftovers do not count as contents. Without that rule a and a/b would never be
        // seen as empty once x.txt has gone.
        writeFile(src("a/.DS_Store"));
        writeFile(src("a/Icon\r"));
        writeFile(src("a/b/.localized"));
        writeFile(src("y.txt"), "y");
        p.items = {item(src("a/b/x.txt"), out("x.txt")), item(src("y.txt"), out("y.txt"))};
        const auto outcome = executor.run(p, RunTrigger::manual);
        EXPECT_EQ(outcome.run.status, RunStatus::done);
        EXPECT_EQ(exists(src("a")), !c.expectRemoved);
        EXPECT_TRUE(exists(src())) << "the source folder itself stays";
        if (c.expectRemoved) {
            const auto journal = ops(outcome);
            // Two moves, then a/b, then a. The inner folder has to go first, because a is not
            // empty while a/b is still in it.
            ASSERT_EQ(journal.size(), 4u);
            EXPECT_EQ(journal[2].kind, OpKind::trashEmpty);
            EXPECT_EQ(journal[2].src, Paths::canonical(src("a/b"))) << "inner folders first";
            EXPECT_EQ(journal[3].src, Paths::canonical(src("a")));
            EXPECT_EQ(outcome.run.foldersRemoved, 2);
        }
    }
}

// What the preview planned for is what the run moves: an item replaced since then by a
// folder, a link or another file is left alone; one only changed in place still moves.
TEST_F(ExecutorRunTest, AnItemReplacedSinceThePreviewIsLeftAlone) {
    Plan p = plan();
    for (const char* name : {"folder.pdf", "link.pdf", "other.pdf", "edited.pdf"})
        writeFile(src(name), "planned");
    // All four are planned while they are still ordinary files; the swaps below happen afterwards,
    // so the run has to notice them by comparing the disk with the planned snapshot.
    for (const char* name : {"folder.pdf", "link.pdf", "other.pdf", "edited.pdf"})
        p.items.push_back(item(src(name), out(name)));
    removeTree(src("folder.pdf"));
    makeDirs(src("folder.pdf"));
    removeTree(src("link.pdf"));
    // The link points at a real planned file next to it, so a check that followed links would see
    // an ordinary file here and miss the replacement.
    ASSERT_EQ(symlink("edited.pdf", src("link.pdf").c_str()), 0);
    removeTree(src("other.pdf"));
    // A new file can be given the inode number that was just freed, so an equal number alone does
    // not prove that it is the same file.
    writeFile(src("other.pdf"), "a stranger that may have the freed inode");
    writeFile(src("edited.pdf"), "edited in place");

    const auto outcome = executor.run(p, RunTrigger::manual);
    std::vector<std::string> messages;
    for (const auto& e : outcome.errors)
        messages.push_back(e.message);
    EXPECT_EQ(
        messages,
        (std::vector<std::string>{
            "\u201cfolder.pdf\u201d was replaced by a folder since the preview, so it was left alone.",
            "\u201clink.pdf\u201d was replaced by a link since the preview, so it was left alone.",
            "\u201cother.pdf\u201d was replaced by another file since the preview, so it was left alone.",
        }));
    EXPECT_TRUE(exists(src("folder.pdf")));
    EXPECT_TRUE(exists(src("other.pdf")));
    EXPECT_FALSE(exists(out("other.pdf")));
    EXPECT_EQ(readFile(out("edited.pdf")), "edited in place");
}

TEST_F(ExecutorRunTest, GuardRefusalFailsTheOperation) {
    Plan p = plan();
    writeFile(src("a.txt"), "A");
    // A refused destination shows up as an error of the item, not as an exception, so the run
    // still returns an outcome.
    p.items = {item(src("a.txt"), "/etc/a.txt")};
    const auto outcome = executor.run(p, RunTrigger::manual);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_TRUE(outcome.errors[0].message.starts_with("Protected, so left alone: "))
        << outcome.errors[0].message;
    EXPECT_TRUE(exists(src("a.txt")));
}

TEST_F(ExecutorRunTest, JournalHeldByAnotherProcessMeansNothingIsTouched) {
    Plan p = plan();
    writeFile(src("a.txt"), "A");
    p.items = {item(src("a.txt"), out("a.txt"))};
    // A second process holds the database's write lock for longer than the busy timeout.
    const std::string command = helperPath("db_holder") + " '" + dir.path() +
                                "/store/sorvane-files.sqlite' 7 </dev/null >/dev/null 2>&1 &";
    // The command ends in &, so the shell returns at once and a zero result says only that the
    // helper was launched. The pause that follows gives it time to take the lock.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    try {
        (void)executor.run(p, RunTrigger::manual);
        // FAIL returns from the test without throwing by default, so it does not end up in the
        // catch below.
        FAIL() << "ran without a journal";
    } catch (const SorvError& e) {
        EXPECT_EQ(e.code(), SorvError::Code::journalUnavailable);
    }
    EXPECT_TRUE(exists(src("a.txt")));
    EXPECT_FALSE(exists(out("a.txt")));
    EXPECT_TRUE(store->runs(10).empty()) << "no run row remains";
}

namespace {

// Refuses every change to one table of the journal, as a full disk refuses every write
// that needs room: statements prepared from then on fail.
int refuseUpdatesOf(void* table, int action, const char* name, const char*, const char*, const char*) {
    return action == SQLITE_UPDATE && name && std::strcmp(name, static_cast<const char*>(table)) == 0
               ? SQLITE_DENY
               : SQLITE_OK;
}

} // namespace

TEST_F(ExecutorRunTest, ResultsThatCannotBeSavedStopTheRunWhichIsSettledFromTheDisk) {
    // The batches of results fail from the first item on, or only the run's finish does.
    const struct {
        const char* table;
        bool fromTheStart;
    } cases[] = {{"ops", true}, {"runs", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        removeTree(src());
        removeTree(dir / "out");
        Plan p = plan();
        // More than two batches of 250, so when the first batch cannot be saved there are still
        // hundreds of files left that must not be moved.
        const int count = 600;
        for (int i = 0; i < count; ++i) {
            writeFile(src("f" + std::to_string(i)), "x");
            p.items.push_back(item(src("f" + std::to_string(i)), out("f" + std::to_string(i))));
        }
        sqlite3* db = store->db().handle();
        const auto outcome = executor.run(p, RunTrigger::manual, [&](const RunProgress& r) {
            // Refusing updates of ops starts at item 1, so the first batch to be written fails.
            // Refusing updates of runs waits for item 600, when only the end of the run is left to
            // record.
            if (r.done == (c.fromTheStart ? 1 : count))
                sqlite3_set_authorizer(db, refuseUpdatesOf, const_cast<char*>(c.table));
        });
        // Lifted before the checks, because settling the run and undoing it below both have to
        // write to the journal.
        sqlite3_set_authorizer(db, nullptr, nullptr);

        ASSERT_TRUE(outcome.journalError);
        EXPECT_TRUE(outcome.journalError->starts_with("Sorvane File couldn\u2019t save what it did"))
            << *outcome.journalError;
        // The row keeps the status it had during the run, and that is what marks it as interrupted
        // for the next start.
        EXPECT_EQ(store->run(outcome.run.id)->status, RunStatus::running) << "never finished as done";
        const size_t moved = namesIn(dir / "out").size();
        EXPECT_GT(moved, 0u);
        if (c.fromTheStart) {
            EXPECT_LT(moved, size_t{count}) << "no operation starts once results are lost";
        }

        // The next start settles the run from the disk, and an undo finds every item.
        EXPECT_EQ(store->reconcileInterrupted(), 1);
        const auto settled = store->run(outcome.run.id);
        EXPECT_EQ(settled->status, RunStatus::interrupted);
        // The count is compared with the files really found in the output folder, because the
        // journal may lack results for operations that did take place.
        EXPECT_EQ(settled->moved, static_cast<std::int64_t>(moved));
        EXPECT_TRUE(settled->canUndo());
        const auto undone = undoer.undo(outcome.run.id, std::nullopt, false);
        EXPECT_TRUE(undone.problems.empty());
        EXPECT_EQ(namesIn(src()).size(), size_t{count});
        EXPECT_TRUE(namesIn(dir / "out").empty());
    }
}

// FAT and exFAT through FUSE cannot rename without replacing, nor link: a tidy there
// still moves and copies, and undoes. Where every item meant for a folder the run made
// failed, the folder goes again, so that no empty kind folders are left.
TEST_F(ExecutorRunTest, ADiskThatCannotRenameWithoutReplacingIsTidiedAndLeftClean) {
    for (const bool renames : {true, false}) {
        SCOPED_TRACE(renames ? "plain renames work" : "every rename is refused");
        removeTree(src());
        removeTree(dir / "out");
        Plan p = plan();
        writeFile(src("a.pdf"), "A");
        writeFile(src("b.jpg"), "B");
        writeFile(out("PDFs/a.pdf"), "taken"); // its own clash, refused either way
        PlanItem b = item(src("b.jpg"), out("Images/2020/b.jpg"));
        b.copyTo = out("Copies/b.jpg");
        p.items = {item(src("a.pdf"), out("PDFs/a.pdf")), b};

        // Put in place only after the files are written, and gone at the end of each round. It
        // stays active during the undo, so that has to cope with the same limits.
        RefusingDisk fat(renames);
        const auto outcome = executor.run(p, RunTrigger::manual);
        // The clash on a.pdf fails either way. When plain renames are refused too, b.jpg becomes
        // the second error, and neither its copy nor its move arrives.
        ASSERT_EQ(outcome.errors.size(), renames ? 1u : 2u);
        EXPECT_EQ(outcome.errors[0].message, "An item with this name is already there.");
        EXPECT_EQ(readFile(out("PDFs/a.pdf")), "taken");
        EXPECT_EQ(exists(out("Images/2020/b.jpg")), renames);
        EXPECT_EQ(exists(out("Copies/b.jpg")), renames);
        if (!renames) {
            // Images, Images/2020 and Copies were made for b.jpg alone and go again when it fails.
            // PDFs stays, because it existed before the run and holds the file that caused the
            // clash.
            EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{"PDFs"}) << "made folders removed";
            for (const auto& op : ops(outcome)) {
                if (op.kind == OpKind::mkdir) {
                    EXPECT_EQ(op.state, OpState::undone) << op.src;
                }
            }
            // The folders are already marked as undone and nothing was moved, so there is nothing
            // left to put back.
            EXPECT_FALSE(store->run(outcome.run.id)->canUndo());
            continue;
        }
        const auto undone = undoer.undo(outcome.run.id, std::nullopt, false);
        EXPECT_TRUE(undone.problems.empty());
        EXPECT_EQ(readFile(src("b.jpg")), "B");
        EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{"PDFs"});
    }
}

// Another program can make a folder the run is about to make, between the run's look for
// it and its mkdir (here: as the journal takes the operations). A real folder takes the
// items as if it had been there all along, and the run never counts it as its own, so the
// undo leaves it; a link put there instead is never followed.
TEST_F(ExecutorRunTest, AFolderMadeMeanwhileByAnotherProgramTakesTheItemsAndStays) {
    struct Case {
        const char* what;
        bool link;
    };
    for (const Case c : {Case{"a folder", false}, Case{"a link to a folder", true}}) {
        SCOPED_TRACE(c.what);
        removeTree(src());
        removeTree(dir / "out");
        removeTree(dir / "elsewhere");
        Plan p = plan();
        makeDirs(dir / "elsewhere");
        writeFile(src("a.pdf"), "A");
        p.items = {item(src("a.pdf"), out("PDFs/a.pdf"))};

        struct Maker {
            std::string folder, target;
            bool link;
            bool made = false;
        } maker{out("PDFs"), dir / "elsewhere", c.link};
        // The hook fires as a transaction commits, after the run has listed the folder as one to
        // make and before it makes it. A lambda passed to a C interface cannot capture, so its
        // state travels through the pointer. The flag lets only the first successful attempt act,
        // later commits do nothing, and returning 0 lets the commit go ahead, where any other
        // value would turn it into a rollback.
        sqlite3_commit_hook(
            store->db().handle(),
            [](void* m) {
                auto* mk = static_cast<Maker*>(m);
                if (!mk->made)
                    mk->made = mk->link ? symlink(mk->target.c_str(), mk->folder.c_str()) == 0
                                        : mkdir(mk->folder.c_str(), 0755) == 0;
                return 0;
            },
            &maker);
        const auto outcome = executor.run(p, RunTrigger::manual);
        // Removed before maker goes out of scope, since the hook holds a pointer to it and the
        // undo commits again.
        sqlite3_commit_hook(store->db().handle(), nullptr, nullptr);
        ASSERT_TRUE(maker.made);

        const auto journal = ops(outcome);
        ASSERT_EQ(journal.size(), 2u);
        ASSERT_EQ(journal[0].kind, OpKind::mkdir);
        if (c.link) {
            ASSERT_EQ(outcome.errors.size(), 1u);
            EXPECT_EQ(outcome.errors[0].message, "The folder \u201cPDFs\u201d couldn\u2019t be made: an item "
                                                 "with this name is already there.");
            EXPECT_EQ(readFile(src("a.pdf")), "A");
            EXPECT_TRUE(namesIn(dir / "elsewhere").empty()) << "nothing went through the link";
            continue;
        }
        EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front().message;
        EXPECT_EQ(readFile(out("PDFs/a.pdf")), "A");
        EXPECT_EQ(journal[0].state, OpState::skipped) << "the folder is not the run's";
        const auto undone = undoer.undo(outcome.run.id, std::nullopt, false);
        EXPECT_TRUE(undone.problems.empty());
        EXPECT_EQ(readFile(src("a.pdf")), "A");
        struct stat st {};
        // Uses lstat so that a link to a folder would not pass for the folder itself.
        EXPECT_TRUE(lstat(out("PDFs").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            << "the other program's folder stays";
    }
}

// The same on a real exFAT disk through FUSE. Such a driver numbers its items afresh
// whenever it is mounted again or the kernel lets go of them, so an item's inode number
// says nothing a moment later: the tidy still takes the items its preview saw, changes
// of letter case included, and the undo puts everything back, folders too.
TEST_F(ExecutorRunTest, AnExfatDiskThroughFuseIsTidiedAndUndoneAcrossARenumbering) {
    LoopMount disk({"/usr/sbin/mkfs.exfat"}, 16, "/sbin/mount.exfat-fuse");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string from = disk / "Downloads";
    // Each file contains its own name, so reading it later shows which file ended up where.
    for (const char* name :
         {"a.pdf", "b.jpg", "Project/notes.txt", "taken.txt", "Texts/taken.txt", "readme.md"})
        writeFile(from + "/" + name, name);
    Plan p;
    p.profileName = "Downloads";
    p.source = from;
    p.root = from;
    // Source and root are the same folder here, so kind folders appear next to the items. The last
    // item changes only letter case: on a disk that ignores case its target name already finds the
    // file itself, which must not be taken for a clash.
    p.items = {item(from + "/a.pdf", from + "/PDFs/a.pdf"),
               item(from + "/b.jpg", from + "/Images/2020/b.jpg"),
               item(from + "/Project", from + "/Folders/Project"),
               item(from + "/taken.txt", from + "/Texts/taken.txt"), // its own clash
               item(from + "/readme.md", from + "/README.md")};
    // Looking at other items first after mounting again makes sure every number changes.
    auto renumber = [&] {
        ASSERT_TRUE(disk.remount()) << disk.why();
        for (const char* name : {"Texts/taken.txt", "Texts", "taken.txt"})
            (void)FileItem::read(from + "/" + name);
    };
    // The plan was read before this, so the inode numbers it remembers are out of date when the
    // run begins.
    renumber();

    const auto outcome = executor.run(p, RunTrigger::manual);
    ASSERT_EQ(outcome.errors.size(), 1u) << outcome.errors.front().message;
    EXPECT_EQ(outcome.errors[0].path, from + "/taken.txt");
    EXPECT_EQ(outcome.errors[0].message, "An item with this name is already there.");
    EXPECT_EQ(readFile(from + "/Texts/taken.txt"), "Texts/taken.txt");
    EXPECT_EQ(readFile(from + "/PDFs/a.pdf"), "a.pdf");
    EXPECT_EQ(readFile(from + "/Images/2020/b.jpg"), "b.jpg");
    EXPECT_EQ(readFile(from + "/Folders/Project/notes.txt"), "Project/notes.txt");
    // taken.txt is still at the top because its move clashed, and the folders made by the run
    // stand beside Texts, which was there before.
    EXPECT_EQ(namesIn(from),
              (std::vector<std::string>{"Folders", "Images", "PDFs", "README.md", "Texts", "taken.txt"}));

    // Done again before the undo, so the numbers recorded by the run are no longer valid either.
    renumber();
    const auto undone = undoer.undo(outcome.run.id, std::nullopt, false);
    for (const auto& problem : undone.problems)
        ADD_FAILURE() << problem.op.src << ": " << problem.message;
    // Folders, Images and PDFs are gone, while Texts stays because the run did not make it. The
    // lower-case readme.md shows that the change of letter case was undone too.
    EXPECT_EQ(namesIn(from),
              (std::vector<std::string>{"Project", "Texts", "a.pdf", "b.jpg", "readme.md", "taken.txt"}));
    EXPECT_EQ(readFile(from + "/Project/notes.txt"), "Project/notes.txt");
}

// A setup whose destination is such a disk: items from another disk are copied there,
// verified, and their originals trashed; the undo copies them back and removes the copies.
TEST_F(ExecutorRunTest, ItemsGoToAnExfatDiskThroughFuseAndComeBack) {
    LoopMount disk({"/usr/sbin/mkfs.exfat"}, 16, "/sbin/mount.exfat-fuse");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    Plan p = plan();
    // The source stays in the temporary directory while the root is on the mounted disk, and a
    // rename cannot cross file systems. The root is made beforehand because this plan does not use
    // a dated output folder.
    p.root = disk / "Sorted";
    makeDirs(p.root);
    writeFile(src("a.pdf"), "A");
    writeFile(src("Project/notes.txt"), "N");
    // One file and one whole folder, so copying and undoing are checked for a tree as well as for
    // a single item.
    p.items = {item(src("a.pdf"), disk / "Sorted/PDFs/a.pdf"),
               item(src("Project"), disk / "Sorted/Folders/Project")};

    const auto outcome = executor.run(p, RunTrigger::manual);
    for (const auto& e : outcome.errors)
        ADD_FAILURE() << e.path << ": " << e.message;
    EXPECT_EQ(readFile(disk / "Sorted/PDFs/a.pdf"), "A");
    EXPECT_EQ(readFile(disk / "Sorted/Folders/Project/notes.txt"), "N");
    EXPECT_TRUE(namesIn(src()).empty());

    // Mounted afresh, so the undo has to recognise the copies without relying on the inode numbers
    // they had when they were written.
    ASSERT_TRUE(disk.remount()) << disk.why();
    const auto undone = undoer.undo(outcome.run.id, std::nullopt, false);
    for (const auto& problem : undone.problems)
        ADD_FAILURE() << problem.op.src << ": " << problem.message;
    EXPECT_EQ(readFile(src("a.pdf")), "A");
    EXPECT_EQ(readFile(src("Project/notes.txt")), "N");
    // The copies and the folders made for them are gone, but Sorted itself remains, since the test
    // made it and not the run.
    EXPECT_TRUE(namesIn(disk / "Sorted").empty());
}
