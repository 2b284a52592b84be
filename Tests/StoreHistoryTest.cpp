#include "RefusedWrites.h"
#include "StoreFixture.h"

#include "journal/ProcessIdentity.h"
#include "values/TextKey.h"

#include <sqlite3.h>
#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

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
    /// The items a scan of every search key finds for the query, newest first.
    std::vector<std::string> scanned(const std::string& query) {
        std::string pattern = "%";
        for (char c : TextKey::fold(query)) {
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
    }
    /// Journals a done move of each name, from /d/ to /d/Sorted/, numbered on from `seq`.
    void moves(const std::string& run, std::initializer_list<const char*> names) {
        for (const char* name : names)
            journal(run, op(++seq, OpKind::move, name, std::string("/d/Sorted") + (name + 2)), OpState::done);
    }
    int seq = 0;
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
    const auto sameAsAScan = [&] {
        for (const char* query :
             {"pdf", "RÉSUMÉ", "esu", "\"hi\"", "y_z", "%y", "sorted/", "/d/", "old.pdf", "newcomer",
              "copies", "forgotten", "2020/img", "later", "nothing like it", "ab", "d", "pdf\n/d/sorted"})
            EXPECT_EQ(found(query), scanned(query)) << query;
    };

    moves(run, {"/d/Report.pdf", "/d/résumé.pdf", "/d/say \"hi\".txt", "/d/ab", "/d/x%y_z.doc",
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

    moves(run, {"/d/later.pdf", "/d/later résumé.txt"});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((store.folder() + "/" + Store::kDatabaseName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sameAsAScan();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    sameAsAScan();
    EXPECT_EQ(found("pdf").size(), 4u);
}

// The search reads on a connection of its own: a write that another thread of the program
// holds open for as long as it likes neither holds a search up nor shows it rows not yet
// committed, and every row committed before is found, also those the index has not taken in.
TEST_F(StoreHistoryTest, SearchNeitherWaitsForAWriteUnderWayNorSeesItsRows) {
    const auto run = begin();
    moves(run, {"/d/kept report.pdf", "/d/kept photo.jpg"});
    (void)store.search("kept", 100); // takes these two into the index
    moves(run, {"/d/kept since.pdf"});
    const std::vector<std::string> queries{"kept", "ke", "pdf", "/d/sorted/kept p", "pending"};
    std::map<std::string, std::vector<std::string>> committed;
    for (const auto& query : queries)
        committed[query] = scanned(query);

    std::promise<void> holding, answered;
    std::atomic<bool> letGo{false};
    std::thread writer([&] {
        store.db().transaction([&] {
            const std::string item = "/d/kept pending.pdf";
            store.db().run("INSERT INTO ops (run_id, seq, item, kind, src, dst, state, find) "
                           "VALUES (?, 9, ?, 'move', ?, ?, 'done', ?)",
                           {run, item, item, "/d/Sorted/kept pending.pdf",
                            TextKey::fold(item + "\n" + item + "\n/d/Sorted/kept pending.pdf")});
            holding.set_value();
            // Let go once the searches have answered; a search that waited for it would
            // answer only after this.
            (void)answered.get_future().wait_for(std::chrono::seconds(20));
            letGo = true;
        });
    });
    holding.get_future().wait();
    for (const auto& query : queries)
        EXPECT_EQ(found(query), committed[query]) << query;
    EXPECT_FALSE(letGo) << "a search waited for the write";
    answered.set_value();
    writer.join();

    EXPECT_EQ(found("pending"), std::vector<std::string>{"/d/kept pending.pdf"});
    for (const auto& query : queries)
        EXPECT_EQ(found(query), scanned(query)) << query;
}

// The app searches off its main thread, which may close the store meanwhile: the search
// under way is cut short and ended before the connections go, and the journal's own
// connection, closing last, folds the log back into the file.
TEST_F(StoreHistoryTest, AStoreClosedWhileASearchRunsLetsTheSearchEndFirst) {
    auto closing = std::make_unique<Store>(dir / "closing");
    Plan plan;
    plan.profileName = "Downloads";
    plan.source = "/d";
    closing->beginRun("R", plan, RunTrigger::manual);
    std::vector<NewOp> planned;
    for (int i = 1; i <= 3000; ++i)
        planned.push_back(
            op(i, OpKind::move, "/d/file " + std::to_string(i), "/d/Sorted/file " + std::to_string(i)));
    std::vector<OpUpdate> done;
    for (const auto id : closing->insertOps("R", planned))
        done.push_back(opResult(id, OpState::done));
    closing->update(done);
    ASSERT_NE(closing->searchDb(), nullptr);

    // Holds the search at its first statement on the reading connection until the store
    // has begun to close.
    struct Hold {
        std::promise<void> reached;
        std::atomic<bool> once{false};
        std::atomic<bool> closingBegun{false};
    } hold;
    sqlite3_trace_v2(
        closing->searchDb()->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void*) -> int {
            auto& h = *static_cast<Hold*>(context);
            if (h.once.exchange(true)) return 0;
            h.reached.set_value();
            for (int i = 0; i < 500 && !h.closingBegun; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return 0;
        },
        &hold);

    std::vector<Store::Found> hits{Store::Found{}};
    std::thread searcher([&, store = closing.get()] { hits = store->search("file", 100); });
    hold.reached.get_future().wait();
    hold.closingBegun = true;
    closing.reset();
    searcher.join();
    EXPECT_TRUE(hits.empty() || hits.size() == 100u) << hits.size(); // cut short, or whole
    EXPECT_FALSE(exists(dir / "closing/sorvane-files.sqlite-wal"));
}

// A journal that cannot take the index's rows (a full disk refuses them), a reading
// connection that fails (its view of the log unreadable), and both at once each leave the
// search answering what a scan of the keys finds.
TEST_F(StoreHistoryTest, SearchAnswersTheSameWhenTheIndexCannotBeWrittenOrItsConnectionFails) {
    const auto run = begin();
    moves(run, {"/d/Report.pdf", "/d/Photos/2020/IMG.jpg", "/d/résumé.pdf"});
    ASSERT_NE(store.searchDb(), nullptr);
    sqlite3* reader = store.searchDb()->handle();
    const auto refuseReads = [](void*, int action, const char*, const char*, const char*, const char*) {
        return action == SQLITE_READ ? SQLITE_DENY : SQLITE_OK;
    };
    for (const bool fullDisk : {true, false})
        for (const bool readerFails : {false, true}) {
            std::optional<RefusedWrites> full;
            if (fullDisk) full.emplace(store.db(), std::vector<std::string>{"ops_find"});
            if (readerFails) sqlite3_set_authorizer(reader, refuseReads, nullptr);
            moves(run, {"/d/later.pdf"});
            for (const char* query : {"pdf", "2020/img", "RESUME", "re", "nothing like it"})
                EXPECT_EQ(found(query), scanned(query))
                    << query << (fullDisk ? ", full disk" : "") << (readerFails ? ", reader fails" : "");
            sqlite3_set_authorizer(reader, nullptr, nullptr);
        }
}

// On a read-only disk (the log's shared memory still beside the journal, as another
// program left it) the store opens and its searches find what they found before.
TEST_F(StoreHistoryTest, SearchOnAReadOnlyDataFolderFindsWhatItDid) {
    const auto run = begin();
    moves(run, {"/d/Report.pdf", "/d/notes.txt"});
    const std::vector<std::string> queries{"report", "re", "notes.txt", "sorted"};
    std::map<std::string, std::vector<std::string>> before;
    for (const auto& query : queries)
        before[query] = found(query);
    const std::string data = store.folder();
    if (::mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this process may not mount folders";
    struct Unmount {
        std::string at;
        // Detached lazily: SQLite keeps a closed connection's file open until the last
        // connection of the process to the same file closes, and the fixture's store is one.
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{data};
    ASSERT_EQ(::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    Store readOnly(data);
    for (const auto& query : queries) {
        std::vector<std::string> items;
        for (const auto& hit : readOnly.search(query, 100))
            items.push_back(hit.op.item);
        EXPECT_EQ(items, before[query]) << query;
    }
}
