/*
 * Exercises a rename that changes only letter case, which passes through a hidden name derived
 * from the two paths, and its recovery after a stop halfway. The fixture points HOME and
 * XDG_DATA_HOME into a temporary directory and journals a move that it leaves unfinished. The
 * recovery tests then put the item at the hidden name by hand, call reconcileInterrupted and
 * compare the names on disk, the file contents and the states in the journal. The last test goes
 * on from the recovered state to a complete undo.
 */
#include "platform/CaseRename.h"
#include "TestSupport.h"
#include "engine/Executor.h"
#include "engine/Undoer.h"
#include "journal/Store.h"
#include "model/Paths.h"
#include "model/Plan.h"
#include "platform/ItemChecks.h"
#include "values/PathText.h"
#include "values/Uuid.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

// A change of letter case cut off between its two renames: the item must be found again
// from the journal alone and given a proper name, never over another item.
class CaseRenameTest : public ::testing::Test {
  protected:
    // Must stay the first member: the ones below are initialised from it in declaration order, and
    // it is destroyed after them.
    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    // The last component x is only a placeholder. src and dst drop it again, so both lie directly
    // in the canonical form of docs and differ in one letter's case.
    std::string folder = Paths::canonical(dir / "docs/x");
    std::string src = path::deletingLastComponent(folder) + "/report.pdf";
    std::string dst = path::deletingLastComponent(folder) + "/Report.pdf";

    // Runs after the fields are initialised, so docs is not created until folder has been
    // computed.
    void SetUp() override { makeDirs(dir / "docs"); }

    // A run of one move from `src` to `dst`, journaled and still running, as a kill leaves it.
    std::pair<std::string, std::int64_t> journalMove(Store& store) {
        Plan plan;
        plan.profileName = "Docs";
        plan.source = dir / "docs";
        plan.root = plan.source;
        const std::string run = Uuid::random().text();
        store.beginRun(run, plan, RunTrigger::manual);
        NewOp op;
        op.seq = 1;
        op.item = src;
        op.kind = OpKind::move;
        op.src = src;
        op.dst = dst;
        // Six bytes is the length of the text "report", which the tests write as the item's
        // contents.
        op.size = 6;
        // No finishRun follows, which leaves the run open for reconcileInterrupted. insertOps
        // gives back a list of ids, and at(0) is that of the single move.
        return {run, store.insertOps(run, {op}).at(0)};
    }
};

TEST_F(CaseRenameTest, HiddenNameComesFromBothPaths) {
    const std::string temp = CaseRename::temporaryPath(src, dst);
    EXPECT_EQ(path::deletingLastComponent(temp), path::deletingLastComponent(src));
    const std::string name = path::lastComponent(temp);
    // Asserted, not just expected: the prefix is 16 characters long, and substr(16) below would
    // throw on a shorter name.
    ASSERT_TRUE(name.starts_with(".sorvane-rename-")) << name;
    const std::string uuid = name.substr(16);
    ASSERT_TRUE(Uuid::parse(uuid)) << name;
    EXPECT_EQ(Uuid::parse(uuid)->text(), uuid) << "upper case";
    // Recovery rests on this: the journaled op holds only src and dst, so the hidden name has to
    // be worked out again from them.
    EXPECT_EQ(CaseRename::temporaryPath(src, dst), temp) << "the same for the same two paths";
    EXPECT_NE(CaseRename::temporaryPath(dst, src), temp) << "an undo passes through another name";
    EXPECT_NE(CaseRename::temporaryPath(src, dst + "x"), temp);
}

TEST_F(CaseRenameTest, RenameLeavesNoHiddenItem) {
    writeFile(src, "report");
    CaseRename::rename(src, dst);
    EXPECT_EQ(readFile(dst), "report");
    // Comparing the whole listing catches a leftover hidden name as well as an item still listed
    // as report.pdf.
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"Report.pdf"});
}

TEST_F(CaseRenameTest, InterruptedTidyGivesTheItemANameBack) {
    const std::string hidden = path::lastComponent(CaseRename::temporaryPath(src, dst));
    const struct Case {
        const char* what;
        bool srcTaken;
        bool dstTaken;
        const char* itemAt; // where the item ends up: "src", "dst" or "hidden"
        OpState state;
    } cases[] = {
        {"both names free: back to where it was", false, false, "src", OpState::skipped},
        {"its old name taken meanwhile: the new one", true, false, "dst", OpState::done},
        {"both taken: left hidden, and the journal says where", true, true, "hidden", OpState::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files and journal are cleared for each case, so an item or an open run from the case
        // before cannot change the count or the outcome.
        removeTree(dir / "docs");
        makeDirs(dir / "docs");
        removeTree(dir / "store");
        Store store(dir / "store");
        const auto [run, id] = journalMove(store);
        // The state just after the first rename: the item has left src, has not reached dst, and
        // its op is still open.
        writeFile(CaseRename::temporaryPath(src, dst), "report");
        // The contents differ from "report", so an overwritten file would show in the checks
        // below.
        if (c.srcTaken) writeFile(src, "other one");
        if (c.dstTaken) writeFile(dst, "other two");

        EXPECT_EQ(store.reconcileInterrupted(), 1);

        const std::string at = std::string(c.itemAt) == "src"   ? src
                               : std::string(c.itemAt) == "dst" ? dst
                                                                : CaseRename::temporaryPath(src, dst);
        EXPECT_EQ(readFile(at), "report");
        if (c.srcTaken) {
            EXPECT_EQ(readFile(src), "other one") << "nothing replaced";
        }
        if (c.dstTaken) {
            EXPECT_EQ(readFile(dst), "other two") << "nothing replaced";
        }
        const auto names = namesIn(dir / "docs");
        EXPECT_EQ(std::count(names.begin(), names.end(), hidden), std::string(c.itemAt) == "hidden" ? 1 : 0);
        const auto ops = store.ops(run);
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].state, c.state);
        if (c.state == OpState::unknown) {
            // The error is optional, so it is asserted before being dereferenced. It must contain
            // the hidden name, because neither src nor dst leads to the item in this case.
            ASSERT_TRUE(ops[0].error);
            EXPECT_NE(ops[0].error->find(hidden), std::string::npos) << *ops[0].error;
        }
        EXPECT_EQ(store.run(run)->status, RunStatus::interrupted);
    }
}

TEST_F(CaseRenameTest, InterruptedUndoGivesTheItemANameBackAndTheNextUndoFinishes) {
    Store store(dir / "store");
    const auto [run, id] = journalMove(store);
    writeFile(dst, "report"); // the tidy's move went through
    const auto ident = ItemChecks::identity(dst);
    OpUpdate done;
    done.id = id;
    done.fileID = ident->id;
    done.fileSize = ident->size;
    store.update({done});
    store.finishRun(run, RunStatus::done);
    // The undo began and was killed between its two renames.
    store.beginUndo(run, {id});
    // The paths are swapped because an undo goes from dst back to src, which gives another hidden
    // name than the tidy's. Calling the system's rename directly does only the first half of the
    // change.
    ASSERT_EQ(::rename(dst.c_str(), CaseRename::temporaryPath(dst, src).c_str()), 0);

    EXPECT_EQ(store.reconcileInterrupted(), 1);
    EXPECT_EQ(readFile(dst), "report") << "back where the undo found it";
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"Report.pdf"});
    // The op counts as done again because the tidy's move still stands, while the run's status
    // keeps a trace of the undo that was begun.
    EXPECT_EQ(store.ops(run).at(0).state, OpState::done);
    EXPECT_EQ(store.run(run)->status, RunStatus::partlyUndone);

    Undoer undoer(store);
    const auto outcome = undoer.undo(run, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_EQ(readFile(src), "report");
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"report.pdf"});
}
