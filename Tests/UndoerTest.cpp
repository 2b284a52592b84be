#include "Executor.h"
#include "FileItem.h"
#include "PathText.h"
#include "Store.h"
#include "TestSupport.h"
#include "Undoer.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

class UndoerTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    Store store{dir / "store"};
    Executor executor{store};
    Undoer undoer{store};

    // Tidies each (from, to) pair in one run; gives the run id.
    std::string tidy(const std::string& source, const std::vector<std::pair<std::string, std::optional<std::string>>>& moves,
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
    EXPECT_EQ(undoer.undo(run, std::nullopt, true).summary(), "No items needed to be moved back.");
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
    EXPECT_TRUE(outcome.problems[0].message.starts_with("A different item now has this name")) << outcome.problems[0].message;
    EXPECT_EQ(readFile(dir / "Docs/a.txt"), "another, longer item");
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

TEST_F(UndoerTest, CreatedFolderGoesOnlyWhenNothingArrivedInIt) {
    writeFile(dir / "a.txt", "A");
    writeFile(dir / "b.txt", "B");
    const std::string run = tidy(dir.path(), {{dir / "a.txt", dir / "New/a.txt"}, {dir / "b.txt", dir / "Other/b.txt"}});
    writeFile(dir / "New/.DS_Store");
    writeFile(dir / "Other/arrived meanwhile.txt", "keep me");
    const auto outcome = undoer.undo(run, std::nullopt, false);
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_FALSE(exists(dir / "New"));
    EXPECT_EQ(readFile(dir / "Other/arrived meanwhile.txt"), "keep me");
    EXPECT_EQ(outcome.status, RunStatus::undone);
}
