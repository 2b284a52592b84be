#include "engine/Undoer.h"
#include "RefusedWrites.h"
#include "TestSupport.h"
#include "engine/Executor.h"
#include "journal/Store.h"
#include "model/FileItem.h"
#include "platform/FileCopy.h"
#include "platform/ItemChecks.h"
#include "platform/Trash.h"
#include "values/PathText.h"
#include "values/Uuid.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// The same modification time, to the nanosecond, as `cp -a` or `rsync -a` leave on a copy.
void setSameTime(const std::string& p) {
    const timespec times[2] = {{1'600'000'000, 123'456'789}, {1'600'000'000, 123'456'789}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

NewOp opOf(int seq, OpKind kind, const std::string& src, std::optional<std::string> dst) {
    NewOp o;
    o.seq = seq;
    o.item = src;
    o.kind = kind;
    o.src = src;
    o.dst = std::move(dst);
    return o;
}

} // namespace

class UndoerTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    Store store{dir / "store"};
    Executor executor{store};
    Undoer undoer{store};

    // Tidies each (from, to) pair in one run; gives the run id.
    std::string tidy(const std::string& source,
                     const std::vector<std::pair<std::string, std::optional<std::string>>>& moves,
                     bool trash = false) {
        Plan p;
        p.profileName = "Test";
        p.source = source;
        p.root = source;
        for (const auto& [from, to] : moves) {
            PlanItem pi;
            pi.item = FileItem::read(from).value();
            pi.ruleName = "Rule";
            pi.moveTo = to;
            pi.trash = trash;
            p.items.push_back(pi);
        }
        const auto outcome = executor.run(p, RunTrigger::manual);
        EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front().message;
        return outcome.run.id;
    }

    // Journals one run holding `ops`, each left in the state given (planned: never
    // written back, as after a kill), as a tidy that died would leave it; gives its id.
    std::string journal(const std::vector<std::pair<NewOp, OpState>>& ops) {
        const std::string id = Uuid::random().text();
        Plan plan;
        plan.profileName = "Downloads";
        plan.source = dir / "src";
        store.beginRun(id, plan, RunTrigger::manual);
        std::vector<NewOp> news;
        for (const auto& [op, state] : ops)
            news.push_back(op);
        const auto ids = store.insertOps(id, news);
        std::vector<OpUpdate> updates;
        for (size_t i = 0; i < ops.size(); ++i)
            if (ops[i].second != OpState::planned)
                updates.push_back(OpUpdate{ids[i], ops[i].second, {}, {}, {}, {}, {}});
        store.update(updates);
        return id;
    }
};

TEST_F(UndoerTest, TakenOldPlaceGivesRestoredNamesOrAProblem) {
    writeFile(dir / "Report.pdf", "mine");
    const std::string run = tidy(dir.path(), {{dir / "Report.pdf", dir / "Docs/Report.pdf"}});
    writeFile(dir / "Report.pdf", "new one");
    auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_EQ(outcome.problems[0].message, "An item with this name is already in the original folder.");
    EXPECT_EQ(outcome.summary(), "Put 0 of 1 item back. 1 needs your attention.");
    writeFile(dir / "Report (restored).pdf", "in the way too");
    outcome = undoer.undo(run, std::nullopt, true);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_EQ(readFile(dir / "Report (restored 2).pdf"), "mine");
    EXPECT_EQ(readFile(dir / "Report.pdf"), "new one");
    EXPECT_FALSE(exists(dir / "Docs")) << "the undo that puts the last item back removes the tidy's folder";
    EXPECT_EQ(outcome.status, RunStatus::undone);
    EXPECT_EQ(undoer.undo(run, std::nullopt, true).summary(), "No items needed to be moved back.");
}

TEST_F(UndoerTest, AnOldFolderRemovedSinceIsMadeAgain) {
    writeFile(dir / "Old/Deeper/a.txt", "A");
    const std::string run = tidy(dir.path(), {{dir / "Old/Deeper/a.txt", dir / "Docs/a.txt"}});
    ASSERT_EQ(rmdir((dir / "Old/Deeper").c_str()), 0);
    ASSERT_EQ(rmdir((dir / "Old").c_str()), 0);
    const auto outcome = undoer.undo(run, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_EQ(readFile(dir / "Old/Deeper/a.txt"), "A");
}

TEST_F(UndoerTest, FreeNameFitsTheNameLimit) {
    const std::string name = std::string(250, 'n') + ".pdf";
    writeFile(dir / name);
    const std::string free = path::lastComponent(Undoer::freeName(dir / name));
    EXPECT_LE(free.size(), 255u);
    EXPECT_TRUE(free.ends_with(" (restored).pdf")) << free;
    EXPECT_EQ(path::lastComponent(Undoer::freeName(dir / "Notes")), "Notes (restored)");
}

TEST_F(UndoerTest, DifferentItemInTheWayIsLeftThere) {
    writeFile(dir / "a.txt", "A");
    const std::string run = tidy(dir.path(), {{dir / "a.txt", dir / "Docs/a.txt"}});
    ASSERT_EQ(std::rename((dir / "Docs/a.txt").c_str(), (dir / "elsewhere.txt").c_str()), 0);
    writeFile(dir / "Docs/a.txt", "another, longer item");
    const auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_TRUE(outcome.problems[0].message.starts_with("A different item now has this name"))
        << outcome.problems[0].message;
    EXPECT_EQ(readFile(dir / "Docs/a.txt"), "another, longer item");
}

// A file system hands a freed inode to the next item made: a stranger with the inode the
// moved item had is still a stranger, told apart by its birth time or its type.
TEST_F(UndoerTest, AStrangerWithTheMovedItemsInodeIsLeftThere) {
    writeFile(dir / "a.txt", "A");
    writeFile(dir / "b.txt", "B");
    const std::string run =
        tidy(dir.path(), {{dir / "a.txt", dir / "Docs/a.txt"}, {dir / "b.txt", dir / "Docs/b.txt"}});
    removeTree(dir / "Docs/a.txt");
    writeFile(dir / "Docs/a.txt", "another file, longer");
    removeTree(dir / "Docs/b.txt");
    makeDirs(dir / "Docs/b.txt");
    // As if each had been given the freed inode: the journal holds that inode.
    const auto a = ItemChecks::identity(dir / "Docs/a.txt");
    const auto b = ItemChecks::identity(dir / "Docs/b.txt");
    ASSERT_TRUE(a && b);
    std::string bornEarlier = a->id;
    if (std::count(bornEarlier.begin(), bornEarlier.end(), ':') < 3) GTEST_SKIP() << "no birth times here";
    bornEarlier = bornEarlier.substr(0, bornEarlier.rfind(':')) + ":1000000000.000000000";
    const std::string deviceAndInode = b->id.substr(0, b->id.rfind(':', b->id.rfind(':') - 1));
    for (const auto& op : store.ops(run)) {
        if (op.kind != OpKind::move) continue;
        const bool isA = op.dst->ends_with("a.txt");
        store.db().run("UPDATE ops SET fileid=?, fsize=? WHERE id=?",
                       {isA ? bornEarlier : deviceAndInode, std::int64_t{1}, op.id});
    }
    // b's record is an older one, device and inode alone; its size says it was a file.
    const auto outcome = undoer.undo(run, std::nullopt, false);
    EXPECT_EQ(outcome.restored, 0);
    ASSERT_EQ(outcome.problems.size(), 2u);
    for (const auto& problem : outcome.problems)
        EXPECT_TRUE(problem.message.starts_with("A different item now has this name")) << problem.message;
    EXPECT_FALSE(exists(dir / "a.txt"));
    EXPECT_FALSE(exists(dir / "b.txt"));
}

TEST_F(UndoerTest, ItemMovedAgainByALaterRunIsFollowed) {
    writeFile(dir / "a.txt", "A");
    const std::string first = tidy(dir.path(), {{dir / "a.txt", dir / "B/a.txt"}});
    (void)tidy(dir / "B", {{dir / "B/a.txt", dir / "B/C/a.txt"}});
    const auto outcome = undoer.undo(first, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_EQ(readFile(dir / "a.txt"), "A");
    EXPECT_FALSE(exists(dir / "B/C/a.txt"));
}

// Where a later run moved the item on, the identity the first run recorded still tells
// the item from another one put in its place there.
TEST_F(UndoerTest, AStrangerWhereALaterRunMovedTheItemIsLeftThere) {
    writeFile(dir / "a.txt", "A");
    const std::string first = tidy(dir.path(), {{dir / "a.txt", dir / "B/a.txt"}});
    (void)tidy(dir / "B", {{dir / "B/a.txt", dir / "B/C/a.txt"}});
    ASSERT_EQ(std::rename((dir / "B/C/a.txt").c_str(), (dir / "kept.txt").c_str()), 0);
    writeFile(dir / "B/C/a.txt", "another, longer item");

    const auto outcome = undoer.undo(first, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_TRUE(outcome.problems[0].message.starts_with("A different item now has this name"))
        << outcome.problems[0].message;
    EXPECT_FALSE(exists(dir / "a.txt"));
    EXPECT_EQ(readFile(dir / "B/C/a.txt"), "another, longer item");
}

TEST_F(UndoerTest, RestoreFromTheTrashRemovesItsInfoFile) {
    writeFile(dir / "bin.txt", "B");
    const std::string run = tidy(dir.path(), {{dir / "bin.txt", std::nullopt}}, true);
    ASSERT_TRUE(exists(dir / "data/Trash/info/bin.txt.trashinfo"));
    const auto outcome = undoer.undo(run, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_EQ(readFile(dir / "bin.txt"), "B");
    EXPECT_FALSE(exists(dir / "data/Trash/info/bin.txt.trashinfo"));
    EXPECT_FALSE(exists(dir / "data/Trash/files/bin.txt"));
}

// Once the Trash has been emptied, the next item trashed under the same name takes the
// place the journal recorded. That item is someone else's: it stays in the Trash, and the
// undo says the tidy's item is gone from there.
TEST_F(UndoerTest, AnotherItemTrashedLaterUnderTheSameNameStaysInTheTrash) {
    writeFile(dir / "bin.txt", "B");
    writeFile(dir / "elsewhere/bin.txt", "another file, trashed by hand later");
    const std::string run = tidy(dir.path(), {{dir / "bin.txt", std::nullopt}}, true);
    removeTree(dir / "data/Trash/files/bin.txt"); // the Trash emptied
    removeTree(dir / "data/Trash/info/bin.txt.trashinfo");
    ASSERT_EQ(Trash::trashItem(dir / "elsewhere/bin.txt"), dir / "data/Trash/files/bin.txt");

    const auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_TRUE(outcome.problems[0].message.starts_with("It isn’t in the Trash any more"))
        << outcome.problems[0].message;
    EXPECT_FALSE(exists(dir / "bin.txt"));
    EXPECT_EQ(readFile(dir / "data/Trash/files/bin.txt"), "another file, trashed by hand later");
    EXPECT_TRUE(exists(dir / "data/Trash/info/bin.txt.trashinfo"));
}

TEST_F(UndoerTest, CreatedFolderGoesOnlyWhenNothingArrivedInIt) {
    writeFile(dir / "a.txt", "A");
    writeFile(dir / "b.txt", "B");
    const std::string run =
        tidy(dir.path(), {{dir / "a.txt", dir / "New/a.txt"}, {dir / "b.txt", dir / "Other/b.txt"}});
    writeFile(dir / "New/.DS_Store");
    writeFile(dir / "Other/arrived meanwhile.txt", "keep me");
    const auto outcome = undoer.undo(run, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_FALSE(exists(dir / "New"));
    EXPECT_EQ(readFile(dir / "Other/arrived meanwhile.txt"), "keep me");
    EXPECT_EQ(outcome.status, RunStatus::undone);
}

// A move to another disk copies first and trashes the original last, so a kill in between
// leaves the copy and the original. The undo of that run removes such a copy, and only
// one this run made: never a user's item that was already at the target.
TEST_F(UndoerTest, LeftoverCopyOnAnotherDiskGoesOnlyWhenThisRunMadeIt) {
    if (!onDifferentDevices(dir.path(), "/dev/shm")) GTEST_SKIP() << "/tmp and /dev/shm are one file system";
    struct Case {
        const char* what;
        OpState state;        // the move's state in the journal when the run is undone
        bool folder;          // the item is a folder holding notes.txt, or a file
        const char* atTarget; // content of the item at the target
        bool madeByTheRun;    // the item at the target came into being while the run was alive
        bool removed;
    };
    const Case cases[] = {
        {"the run's own copy, its original still in place", OpState::planned, false, "aaaa", true, true},
        {"the run's own copy of a folder", OpState::planned, true, "aaaa", true, true},
        {"failed move onto the user's folder of other content", OpState::failed, true, "bbbb", true, false},
        {"never-reached move onto the user's folder of other content, same size", OpState::planned, true,
         "bbbb", true, false},
        {"failed move onto the user's own identical backup", OpState::failed, false, "aaaa", true, false},
        {"never-reached move onto an identical backup older than the run", OpState::planned, false, "aaaa",
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir usb("/dev/shm");
        const std::string src = dir / "src/Photos";
        const std::string dst = usb / "Photos";
        const std::string inner = c.folder ? "/notes.txt" : "";
        removeTree(src);
        writeFile(src + inner, "aaaa");
        writeFile(dst + inner, c.atTarget);
        setSameTime(src);
        setSameTime(dst);

        const std::string run = journal({{opOf(1, OpKind::move, src, dst), c.state}});
        if (!c.madeByTheRun) // as if the item had been there a minute before the run began
            store.db().run("UPDATE runs SET started=? WHERE id=?", {DateTime::now().adding(60), run});
        store.reconcile(run);
        store.finishRun(run, RunStatus::interrupted);

        (void)undoer.undo(run, std::nullopt, false);
        EXPECT_EQ(readFile(src + inner), "aaaa");
        EXPECT_NE(exists(dst), c.removed);
        if (!c.removed && exists(dst + inner)) {
            EXPECT_EQ(readFile(dst + inner), c.atTarget);
        }
    }
}

// Results reach the journal in batches, so a kill can come after items went to the Trash
// and before their places there were written. A whole-run undo still brings them back (a
// plain trash and the older copy a move replaced), and never says the Trash was emptied.
TEST_F(UndoerTest, ItemsTrashedJustBeforeAKillComeBackWithTheUndo) {
    const std::string binned = dir / "src/old-installer.dmg";
    const std::string arriving = dir / "src/report.pdf";
    const std::string replaced = dir / "Documents/report.pdf";
    writeFile(binned, "installer");
    writeFile(arriving, "new report");
    writeFile(replaced, "old report");
    // An older item trashed from the same place before this tidy stays in the Trash.
    writeFile(dir / "earlier/old-installer.dmg", "an older installer");
    const std::string earlier = Trash::trashItem(dir / "earlier/old-installer.dmg");
    writeFile(path::deletingLastComponent(path::deletingLastComponent(earlier)) + "/info/" +
                  path::lastComponent(earlier) + ".trashinfo",
              "[Trash Info]\nPath=" + binned + "\nDeletionDate=2020-01-01T10:00:00\n");

    NewOp trashReplaced = opOf(1, OpKind::trash, replaced, std::nullopt);
    trashReplaced.item = arriving;
    trashReplaced.extra = "replaced";
    const std::string run = journal({{opOf(2, OpKind::trash, binned, std::nullopt), OpState::planned},
                                     {trashReplaced, OpState::planned},
                                     {opOf(3, OpKind::move, arriving, replaced), OpState::planned}});
    // What the disk holds when the kill comes just after the move: both trashes done, no
    // result written.
    (void)Trash::trashItem(binned);
    (void)Trash::trashItem(replaced);
    ASSERT_EQ(rename(arriving.c_str(), replaced.c_str()), 0);

    EXPECT_EQ(store.reconcileInterrupted(), 1);
    const auto outcome = undoer.undo(run, std::nullopt, false);

    for (const auto& p : outcome.problems)
        ADD_FAILURE() << p.op.src << ": " << p.message;
    EXPECT_EQ(readFile(arriving), "new report");
    EXPECT_EQ(readFile(binned), "installer");
    EXPECT_EQ(readFile(replaced), "old report");
    EXPECT_EQ(readFile(earlier), "an older installer");
    EXPECT_EQ(outcome.status, RunStatus::undone);
}

// A trashed item whose place was never written and that is no longer in the Trash is
// reported as gone from the Trash, and nothing else is restored in its place.
TEST_F(UndoerTest, UnrecordedTrashedItemThatLeftTheTrashIsAProblem) {
    const std::string binned = dir / "src/notes.txt";
    writeFile(binned, "notes");
    const std::string run = journal({{opOf(1, OpKind::trash, binned, std::nullopt), OpState::planned}});
    (void)FileCopy::removeItem(Trash::trashItem(binned)); // trashed, then the Trash emptied
    EXPECT_EQ(store.reconcileInterrupted(), 1);
    const auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_TRUE(outcome.problems[0].message.starts_with("It isn’t in the Trash any more"))
        << outcome.problems[0].message;
    EXPECT_FALSE(exists(binned));
}

// Undoing a copy or an archive sends the item at its target to the Trash. Only the item
// the tidy made may go: not a user's file that was at the target before a killed run
// reached the copy, and not one the user put there after removing the copy.
TEST_F(UndoerTest, UndoOfACopyTrashesOnlyTheCopyItMade) {
    const std::string src = dir / "src/invoice.pdf";
    const std::string dst = dir / "Backup/invoice.pdf";
    const std::string archive = dir / "Backup/invoice.zip";
    auto tidyCopy = [&] {
        Plan p;
        p.profileName = "Test";
        p.source = dir / "src";
        p.root = dir / "src";
        PlanItem pi;
        pi.item = FileItem::read(src).value();
        pi.ruleName = "Rule";
        pi.copyTo = dst;
        pi.compressTo = archive;
        p.items.push_back(pi);
        const auto outcome = executor.run(p, RunTrigger::manual);
        EXPECT_TRUE(outcome.errors.empty());
        return outcome.run.id;
    };
    struct Case {
        const char* what;
        bool replaced; // the user put their own file where the copy and the archive were
    };
    for (const Case c :
         {Case{"the copy and archive as made", false}, Case{"both replaced by the user's files", true}}) {
        SCOPED_TRACE(c.what);
        removeTree(dir / "src");
        removeTree(dir / "Backup");
        writeFile(src, "the invoice");
        makeDirs(dir / "Backup");
        const std::string run = tidyCopy();
        ASSERT_EQ(readFile(dst), "the invoice");
        if (c.replaced) { // new files put in their place (renamed over them, so new inodes)
            writeFile(dir / "mine", "user's file"); // the same size as the copy
            ASSERT_EQ(std::rename((dir / "mine").c_str(), dst.c_str()), 0);
            writeFile(dir / "mine", "the user's zip");
            ASSERT_EQ(std::rename((dir / "mine").c_str(), archive.c_str()), 0);
        }
        const auto outcome = undoer.undo(run, std::nullopt, false);
        EXPECT_EQ(readFile(src), "the invoice");
        EXPECT_EQ(exists(dst), c.replaced);
        EXPECT_EQ(exists(archive), c.replaced);
        EXPECT_EQ(outcome.problems.size(), c.replaced ? 2u : 0u);
        if (c.replaced) {
            EXPECT_EQ(readFile(dst), "user's file");
            EXPECT_EQ(readFile(archive), "the user's zip");
        }
    }
}

// A run killed before its results were written leaves copies without a recorded
// identity: recovery counts one as made only when it matches, and the undo keeps anything
// else at the target.
TEST_F(UndoerTest, CopyOfAKilledRunIsJudgedByWhatIsAtItsTarget) {
    struct Case {
        const char* what;
        OpState state;
        bool tidyCopied; // the copy was made (and is then replaced by the user's own file)
    };
    const Case cases[] = {
        {"copy never reached, the user's file already at the target", OpState::planned, false},
        {"copy made, then replaced by the user's own file", OpState::done, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string src = dir / "src/invoice.pdf";
        const std::string dst = dir / "Backup/invoice.pdf";
        removeTree(dir / "src");
        removeTree(dir / "Backup");
        writeFile(src, "copy of the invoice");
        if (c.tidyCopied) writeFile(dst, "copy of the invoice");
        const std::string run = journal({{opOf(1, OpKind::copy, src, dst), c.state}});
        removeTree(dst);
        writeFile(dst, "the user's own, different file");
        EXPECT_EQ(store.reconcileInterrupted(), 1);
        if (c.state == OpState::planned) {
            const auto op = store.ops(run).at(0);
            EXPECT_EQ(op.state, OpState::skipped);
            EXPECT_EQ(
                op.error,
                "Something Sorvane File didn’t make is where the copy was to go, so it was left there.");
        }

        (void)undoer.undo(run, std::nullopt, false);
        EXPECT_EQ(readFile(dst), "the user's own, different file");
        EXPECT_EQ(readFile(src), "copy of the invoice");
    }
}

// An undo killed after copying an item back from another disk, before removing the copy
// it came from, leaves it in both places. The next undo finishes the job instead of
// reporting the old place as taken or making a "(restored)" duplicate; a different item
// at the old place still stops it.
TEST_F(UndoerTest, CopyBackAcrossDisksThatStoppedBeforeTheRemovalIsFinished) {
    if (!onDifferentDevices(dir.path(), "/dev/shm")) GTEST_SKIP() << "/tmp and /dev/shm are one file system";
    struct Case {
        const char* what;
        const char* atOldPlace;
        bool finished;
    };
    const Case cases[] = {
        {"the copy back is in place", "photo", true},
        {"a different item of the same size is in place", "PHOTO", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir usb("/dev/shm");
        const std::string src = dir / "src/photo.jpg";
        const std::string dst = usb / "photo.jpg";
        removeTree(dir / "src");
        const std::string run = journal({{opOf(1, OpKind::move, src, dst), OpState::done}});
        store.finishRun(run, RunStatus::done);
        writeFile(dst, "photo");
        writeFile(src, c.atOldPlace);
        setSameTime(dst);
        setSameTime(src);

        for (const bool renameOnClash : {false, true}) {
            const auto outcome = undoer.undo(run, std::nullopt, renameOnClash);
            EXPECT_EQ(outcome.problems.empty(), c.finished || renameOnClash);
        }
        EXPECT_EQ(readFile(src), c.atOldPlace);
        EXPECT_EQ(exists(dst), false);
        EXPECT_EQ(exists(dir / "src/photo (restored).jpg"), !c.finished);
    }
}

// A full data disk during an undo: the items go back, but neither their results nor the
// settling from the disk can be written. The undo says so instead of claiming success,
// and the run, still undoing, is settled from the disk once the journal takes writes.
TEST_F(UndoerTest, AnUndoWhoseResultsCannotBeWrittenSaysSoAndIsSettledLater) {
    std::vector<std::pair<std::string, std::optional<std::string>>> moves;
    for (int i = 0; i < 300; ++i) {
        writeFile(dir / ("src/f" + std::to_string(i)), "x");
        moves.emplace_back(dir / ("src/f" + std::to_string(i)), dir / ("src/Out/f" + std::to_string(i)));
    }
    const std::string run = tidy(dir / "src", moves);

    std::optional<RefusedWrites> full;
    const auto outcome = undoer.undo(run, std::nullopt, false, [&](int done, int) {
        if (done == 100) full.emplace(store.db(), std::vector<std::string>{"ops"});
    });
    full.reset();

    ASSERT_TRUE(outcome.journalError);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_NE(outcome.summary().find("couldn\u2019t save this in its journal"), std::string::npos)
        << outcome.summary();
    EXPECT_EQ(store.run(run)->status, RunStatus::undoing);
    EXPECT_EQ(namesIn(dir / "src").size(), 300u) << "every item is back";
    ASSERT_TRUE(outcome.reversed);
    EXPECT_TRUE(outcome.reversed->empty()) << "the journal holds none of them as put back yet";

    EXPECT_EQ(store.reconcileInterrupted(), 1);
    EXPECT_EQ(store.run(run)->status, RunStatus::undone);
    const auto again = undoer.undo(run, std::nullopt, false);
    EXPECT_EQ(again.summary(), "No items needed to be moved back.");
}

// On a disk without birth times (ext4 with small inodes, as older and small volumes are)
// a file made after the tidy may get the moved file's freed inode. The inode's generation
// tells it apart, whatever its size; the moved file itself, written to since, still goes
// back.
TEST_F(UndoerTest, AStrangerOnADiskWithoutBirthTimesIsLeftThere) {
    LoopMount disk({"/usr/sbin/mkfs.ext4", "-q", "-F", "-I", "128"}, 8);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    writeFile(disk / "a.pdf", "orig\n");
    writeFile(disk / "b.pdf", "mine\n");
    const std::string run = tidy(disk.path(), {{disk / "a.pdf", disk / "PDFs/2020/a.pdf"},
                                               {disk / "b.pdf", disk / "PDFs/2020/b.pdf"}});
    const auto before = ItemChecks::identity(disk / "PDFs/2020/a.pdf");
    ASSERT_TRUE(before);
    ASSERT_NE(before->id.find(":g"), std::string::npos) << before->id;

    removeTree(disk / "PDFs/2020/a.pdf");
    writeFile(disk / "PDFs/2020/a.pdf", "othr\n");
    writeFile(disk / "PDFs/2020/b.pdf", "mine, edited\n");
    const auto after = ItemChecks::identity(disk / "PDFs/2020/a.pdf");
    ASSERT_TRUE(after);
    if (before->id.substr(0, before->id.rfind(':')) != after->id.substr(0, after->id.rfind(':')))
        GTEST_SKIP() << "the file system gave the new file another inode";

    const auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_TRUE(outcome.problems[0].message.starts_with("A different item now has this name"))
        << outcome.problems[0].message;
    EXPECT_FALSE(exists(disk / "a.pdf"));
    EXPECT_EQ(readFile(disk / "PDFs/2020/a.pdf"), "othr\n");
    EXPECT_EQ(readFile(disk / "b.pdf"), "mine, edited\n");
}

// What an undo says it put back is what the journal now holds as put back, in order; an
// item it could not put back is not among them.
TEST_F(UndoerTest, TheOperationsPutBackAreThoseTheJournalHoldsAsPutBack) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(dir / ("src/" + std::string(name)), name);
    const std::string run = tidy(dir / "src", {{dir / "src/a.txt", dir / "src/Docs/a.txt"},
                                               {dir / "src/b.txt", dir / "src/Docs/b.txt"},
                                               {dir / "src/c.txt", dir / "src/Docs/c.txt"}});
    writeFile(dir / "src/b.txt", "in the way");
    const auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    ASSERT_TRUE(outcome.reversed);
    std::vector<OpRecord> journaled;
    for (const auto& op : store.ops(run))
        if (op.state == OpState::undone) journaled.push_back(op);
    EXPECT_EQ(*outcome.reversed, journaled);
    EXPECT_EQ(journaled.size(), 2u) << "a and c; b's folder stays, as b is still in it";
}

// A tidy killed before its results reached the journal left moves with no identity
// recorded. Settling them at the next start records the item it finds, so that an item
// put at that place later is told from it, as for a move whose result was written.
TEST_F(UndoerTest, AMoveSettledAfterAKillIsToldFromAStrangerPutThereLater) {
    writeFile(dir / "src/a.pdf", "mine");
    writeFile(dir / "src/b.pdf", "mine too");
    const std::string run =
        journal({{opOf(1, OpKind::move, dir / "src/a.pdf", dir / "src/PDFs/a.pdf"), OpState::planned},
                 {opOf(2, OpKind::move, dir / "src/b.pdf", dir / "src/PDFs/b.pdf"), OpState::planned}});
    // The kill came after both renames and before their results were written.
    makeDirs(dir / "src/PDFs");
    ASSERT_EQ(std::rename((dir / "src/a.pdf").c_str(), (dir / "src/PDFs/a.pdf").c_str()), 0);
    ASSERT_EQ(std::rename((dir / "src/b.pdf").c_str(), (dir / "src/PDFs/b.pdf").c_str()), 0);
    ASSERT_EQ(store.reconcileInterrupted(), 1);

    // Later a.pdf is moved away by hand and another file takes its name.
    ASSERT_EQ(std::rename((dir / "src/PDFs/a.pdf").c_str(), (dir / "kept.pdf").c_str()), 0);
    writeFile(dir / "src/PDFs/a.pdf", "someone else's, longer");

    const auto outcome = undoer.undo(run, std::nullopt, false);
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_TRUE(outcome.problems[0].message.starts_with("A different item now has this name"))
        << outcome.problems[0].message;
    EXPECT_EQ(readFile(dir / "src/PDFs/a.pdf"), "someone else's, longer");
    EXPECT_FALSE(exists(dir / "src/a.pdf"));
    EXPECT_EQ(readFile(dir / "src/b.pdf"), "mine too") << "the item itself still goes back";
}
