#include "StoreFixture.h"

#include "journal/ProcessIdentity.h"
#include "values/TextKey.h"

#include <sqlite3.h>

using namespace sorv;
using namespace sorv::test;

class StoreHistoryTest : public StoreFixture {
  protected:
    std::vector<std::string> found(const std::string& query) {
        std::vector<std::string> items;
        for (const auto& hit : store.search(query, 100))
            items.push_back(hit.op.item);
        return items;
    }
};

TEST_F(StoreHistoryTest, SearchTakesWildcardCharactersLiterally) {
    auto run = begin();
    for (const char* name : {"/d/50% off.pdf", "/d/50x off.pdf", "/d/a_b.txt", "/d/axb.txt",
                             "/d/back\\slash.txt", "/d/backslash.txt"})
        journal(run, op(1, OpKind::move, name, std::string("/d/Documents") + (name + 2)), OpState::done);
    EXPECT_EQ(found("50%"), (std::vector<std::string>{"/d/50% off.pdf"}));
    EXPECT_EQ(found("a_b"), (std::vector<std::string>{"/d/a_b.txt"}));
    EXPECT_EQ(found("k\\s"), (std::vector<std::string>{"/d/back\\slash.txt"}));
    EXPECT_TRUE(found("   ").empty());
    EXPECT_TRUE(found("\t").empty());
    EXPECT_EQ(found("  AXB.TXT  ").size(), 1u);
}

TEST_F(StoreHistoryTest, SearchFoldsBothSidesAndListsNewestFirst) {
    auto run = begin();
    journal(run, op(1, OpKind::move, "/d/Résumé FINAL.pdf", "/d/PDFs/Résumé FINAL.pdf"), OpState::done);
    journal(run, op(2, OpKind::copy, "/d/resume.txt", "/d/Copies/resume.txt"), OpState::done);
    journal(run, op(3, OpKind::move, "/d/resume-planned.txt", "/d/X/resume-planned.txt"), OpState::planned);
    journal(run, op(4, OpKind::move, "/d/resume-failed.txt", "/d/X/resume-failed.txt"), OpState::failed);
    journal(run, op(5, OpKind::tag, "/d/resume-tag.txt", "[]"), OpState::done);
    EXPECT_EQ(found("resume"), (std::vector<std::string>{"/d/resume.txt", "/d/Résumé FINAL.pdf"}));
    auto limited = store.search("resume", 1);
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(limited[0].run.id, run);
}

TEST_F(StoreHistoryTest, SearchTellsWhereEachItemIsNow) {
    auto first = begin();
    journal(first, op(1, OpKind::move, "/d/moved.txt", "/d/A/moved.txt"), OpState::done);
    journal(first, op(2, OpKind::trash, "/d/trashed.txt", "/home/u/.local/share/Trash/files/trashed.txt"),
            OpState::done);
    journal(first, op(3, OpKind::move, "/d/undone.txt", "/d/A/undone.txt"), OpState::undone);
    journal(first, op(4, OpKind::copy, "/d/copied.txt", "/d/C/copied.txt"), OpState::done);
    auto second = begin();
    journal(second, op(1, OpKind::move, "/d/A/moved.txt", "/d/B/moved.txt"), OpState::done);

    std::map<std::string, std::string> nowAt;
    for (const auto& hit : store.search("d", 100))
        if (hit.run.id == first) nowAt[hit.op.item] = hit.nowAt;
    EXPECT_EQ(nowAt["/d/moved.txt"], "/d/B/moved.txt");
    EXPECT_EQ(nowAt["/d/trashed.txt"], "/home/u/.local/share/Trash/files/trashed.txt");
    EXPECT_EQ(nowAt["/d/undone.txt"], "/d/undone.txt");
    EXPECT_EQ(nowAt["/d/copied.txt"], "/d/copied.txt");
}

TEST_F(StoreHistoryTest, DeleteRunsSparesRunningRunsAndLiveUndosAndCountsWhatItRemoved) {
    const auto yearAgo = DateTime::now().adding(-365 * 86400.0);
    auto oldDone = insertRun("done", yearAgo, std::nullopt);
    auto oldUndone = insertRun("undone", yearAgo, std::nullopt);
    auto oldRunning = insertRun("running", yearAgo, std::nullopt);
    auto oldUndoing = insertRun("undoing", yearAgo, ProcessIdentity::current());
    auto oldAbandoned = insertRun("undoing", yearAgo, std::string("1:2147483646:1"));
    auto recent = insertRun("done", DateTime::now().adding(-86400), std::nullopt);
    journal(oldDone, op(1, OpKind::move, "/a", "/A/a"), OpState::done);

    EXPECT_EQ(store.deleteRuns(90), 3);
    EXPECT_FALSE(store.run(oldDone));
    EXPECT_FALSE(store.run(oldUndone));
    EXPECT_FALSE(store.run(oldAbandoned)); // its undoing process has died
    EXPECT_TRUE(store.ops(oldDone).empty());
    for (const auto& id : {oldRunning, oldUndoing, recent})
        EXPECT_TRUE(store.run(id));
    EXPECT_EQ(store.deleteRuns(90), 0);

    store.db().exec("CREATE TRIGGER refuse BEFORE DELETE ON runs BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_EQ(store.deleteRuns(0), 0);
    EXPECT_TRUE(store.run(recent));
}

TEST_F(StoreHistoryTest, SummaryCountsFinishedRunsSinceTheDate) {
    auto before = DateTime::now().adding(-1);
    auto run = begin();
    journal(run, op(1, OpKind::move, "/a", "/A/a", {}, {}, 5), OpState::done);
    journal(run, op(2, OpKind::trash, "/b", {}, {}, {}, 300), OpState::done);
    journal(run, op(3, OpKind::trash, "/c", {}, {}, {}, 7000), OpState::failed);
    auto running = begin();
    journal(running, op(1, OpKind::trash, "/d", {}, {}, {}, 40), OpState::done);
    store.finishRun(run, RunStatus::done);

    auto s = store.summary(before);
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.items, 2);
    EXPECT_EQ(s.trashedBytes, 340); // bytes count from every run started since
    auto none = store.summary(DateTime::now().adding(60));
    EXPECT_EQ(none.runs + none.items, 0);
    EXPECT_EQ(none.trashedBytes, 0);
}

TEST_F(StoreHistoryTest, ItemsToLeaveAlone) {
    auto run = begin();
    auto failed = store.insertOps(run, {op(1, OpKind::move, "/d/big.iso", "/e/big.iso")}).at(0);
    store.update({OpUpdate{failed, OpState::failed, {}, "No Trash", "notrash", {}, {}}});
    journal(run, op(2, OpKind::move, "/d/other.iso", "/e/other.iso"), OpState::failed);
    EXPECT_EQ(store.cantMove(), (std::set<std::string>{"/d/big.iso"}));

    // The latest move or trash from the path decides.
    journal(run, op(3, OpKind::move, "/d/back.txt", "/d/A/back.txt"), OpState::undone);
    EXPECT_TRUE(store.wasPutBack("/d/back.txt"));
    auto later = begin();
    journal(later, op(1, OpKind::move, "/d/back.txt", "/d/B/back.txt"), OpState::done);
    EXPECT_FALSE(store.wasPutBack("/d/back.txt"));
    EXPECT_FALSE(store.wasPutBack("/d/never.txt"));
}

TEST_F(StoreHistoryTest, RecentFilingOfASetup) {
    auto p = Uuid::random();
    auto mine = begin("/d", p);
    auto other = begin("/d", Uuid::random());
    auto a = journal(mine, op(1, OpKind::move, "/d/a", "/d/A/a"), OpState::done);
    auto b = journal(mine, op(2, OpKind::move, "/d/b", "/d/A/b"), OpState::done);
    journal(mine, op(3, OpKind::move, "/d/c", "/d/A/c"), OpState::failed);
    journal(mine, op(4, OpKind::copy, "/d/e", "/d/C/e"), OpState::done);
    journal(other, op(1, OpKind::move, "/d/f", "/d/A/f"), OpState::done);
    auto filed = store.recentFiled(p, DateTime::now().adding(-60), 10);
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].id, b);
    EXPECT_EQ(filed[1].id, a);
    EXPECT_EQ(store.recentFiled(p, DateTime::now().adding(-60), 1).size(), 1u);
    EXPECT_TRUE(store.recentFiled(p, DateTime::now().adding(60), 10).empty());

    // Any move or trash counts, whatever became of it, from a run started up to 60 s earlier.
    EXPECT_TRUE(store.filedBySorvane("/d/c", DateTime::now().adding(30)));
    EXPECT_FALSE(store.filedBySorvane("/d/c", DateTime::now().adding(90)));
    EXPECT_FALSE(store.filedBySorvane("/d/e", DateTime::now()));
}

// Searches of three characters or more go through the substring index, filled as searches
// need it; they find what a scan of every key finds, in the same order, also for the
// operations journaled since (while another program writes, the index waits), and never
// an operation whose run was forgotten.
TEST_F(StoreHistoryTest, SearchThroughTheIndexFindsWhatAScanOfTheKeysFinds) {
    auto run = begin();
    auto forgotten = begin();
    int seq = 0;
    auto moves = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            journal(run, op(++seq, OpKind::move, name, std::string("/d/Sorted") + (name + 2)), OpState::done);
    };
    const auto scanned = [&](const std::string& folded) {
        std::string pattern = "%";
        for (char c : folded) {
            if (c == '\\' || c == '%' || c == '_') pattern += '\\';
            pattern += c;
        }
        std::vector<std::string> items;
        for (const auto& row : store.db().query(
                 "SELECT item FROM ops WHERE kind IN ('move','trash','copy') AND state IN ('done','unknown',"
                 "'undone') AND find LIKE ? ESCAPE '\\' ORDER BY id DESC",
                 {pattern + "%"}))
            items.push_back(*row.string("item"));
        return items;
    };
    const auto sameAsAScan = [&] {
        for (const char* query :
             {"pdf", "RÉSUMÉ", "esu", "\"hi\"", "y_z", "%y", "sorted/", "/d/", "old.pdf", "newcomer",
              "copies", "forgotten", "2020/img", "later", "nothing like it", "ab", "d", "pdf\n/d/sorted"})
            EXPECT_EQ(found(query), scanned(TextKey::fold(query))) << query;
    };

    moves({"/d/Report.pdf", "/d/résumé.pdf", "/d/say \"hi\".txt", "/d/ab", "/d/x%y_z.doc",
           "/d/Photos/2020/IMG.jpg"});
    // An older copy sent to the Trash: its item is the newcomer, its source the old copy.
    journal(run, op(++seq, OpKind::trash, "/d/Sorted/old.pdf", {}, "replaced", "/d/newcomer.pdf"),
            OpState::done);
    journal(run, op(++seq, OpKind::copy, "/d/keep.txt", "/d/Copies/keep.txt"), OpState::done);
    journal(forgotten, op(1, OpKind::move, "/d/forgotten.pdf", "/d/Sorted/forgotten.pdf"), OpState::done);
    sameAsAScan();
    EXPECT_EQ(found("old.pdf"), std::vector<std::string>{"/d/newcomer.pdf"});
    EXPECT_EQ(found("forgotten").size(), 1u);
    store.finishRun(forgotten, RunStatus::done);
    store.deleteRun(forgotten);

    moves({"/d/later.pdf", "/d/later résumé.txt"});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((store.folder() + "/" + Store::kDatabaseName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sameAsAScan();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    sameAsAScan();
    EXPECT_EQ(found("pdf").size(), 4u);
}
