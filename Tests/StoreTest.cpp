/*
 * Runs Store against real database files and mostly judges it by what a second look at the same
 * file shows. The fixture's `store` works on `dir`/data, so a test that opens another Store there
 * reads what was written to disk rather than what the first one holds in memory. Tests that need
 * an old, empty or damaged database build it in a folder of their own under `dir`. Where rows or
 * states are needed that Store would not write itself, the tests go through `db()` with plain SQL.
 * The tests go from choosing and opening the folder, through transactions and the write-ahead log,
 * to settings and profiles.
 */
#include "StoreFixture.h"

#include "model/BuiltInRules.h"
#include "platform/FileOps.h"
#include "values/TextKey.h"

#include <fstream>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

// Adds helpers that look beneath Store's own methods: at the schema text, the file sizes and the
// raw position column.
class StoreTest : public StoreFixture {
  protected:
    // Joins the SQL of every schema object, sorted by name so that two databases can be compared
    // as text. SQLite keeps a NULL there for the indexes it makes itself, such as the one behind a
    // TEXT PRIMARY KEY, hence the empty default.
    std::string schema(SQLite& db) {
        std::string text;
        for (const auto& r : db.query("SELECT sql FROM sqlite_master ORDER BY name"))
            text += r.string("sql").value_or("") + ";";
        return text;
    }
    // Sets no rules and leaves the id as Profile makes it; the ordering test relies on those ids
    // being different.
    Profile setup(const std::string& name) {
        Profile p;
        p.name = name;
        p.sourcePath = "~/" + name;
        return p;
    }
    // Gives -1 when the file can't be read, so a test for 0 passes only for a file that exists and
    // is empty.
    static std::int64_t sizeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
    /// Overwrites every page of the database file after the first (which holds the schema)
    /// with the same byte, as a disk or another program might.
    static void damagePagesAfterTheFirst(const std::string& database) {
        // The file must be longer than 4096 bytes: the difference is cast to an unsigned size,
        // where a negative number would become a huge one. Opening for both reading and writing
        // keeps the contents, while writing alone would cut the file to nothing and lose the
        // schema.
        const std::int64_t size = sizeOf(database);
        std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        file << std::string(static_cast<size_t>(size - 4096), '\xA5');
    }
    // Sorted by rowid and not by position, so a reordering shows as changed numbers beside the ids
    // instead of being hidden by the sort.
    std::vector<std::pair<std::string, std::int64_t>> positions() {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const auto& r : store.db().query("SELECT id, position FROM profiles ORDER BY rowid"))
            out.emplace_back(*r.string("id"), r.integer("position"));
        return out;
    }
};

TEST_F(StoreTest, DataFolderComesFromTheEnvironment) {
    // Cleared first, so that a value from the environment the tests run in can't decide the
    // defaults expected below.
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    {
        // The tilde is expanded against the home folder, which is `dir`/home during the test.
        ScopedEnv data("SORVANE_FILES_DATA", "~/journal");
        EXPECT_EQ(Store::defaultFolder(), dir / "home/journal");
    }
    {
        // An empty value counts as unset, so the choice falls through to XDG_DATA_HOME and then to
        // .local/share in the home folder.
        ScopedEnv data("SORVANE_FILES_DATA", "");
        EXPECT_EQ(Store::defaultFolder(), dir / "home/.local/share/Sorvane Files");
        ScopedEnv xdgSet("XDG_DATA_HOME", dir / "xdg");
        EXPECT_EQ(Store::defaultFolder(), dir / "xdg/Sorvane Files");
        // The XDG rules allow only absolute paths here, so a relative one is ignored and gives the
        // same result as none.
        ScopedEnv xdgRelative("XDG_DATA_HOME", "relative");
        EXPECT_EQ(Store::defaultFolder(), dir / "home/.local/share/Sorvane Files");
    }
}

TEST_F(StoreTest, DataFolderAndDatabaseArePrivate) {
    // None of the three nested folders exists yet, so Store has to make the whole path.
    Store deep(dir / "a/b/c");
    struct stat st {};
    ASSERT_EQ(stat((dir / "a/b/c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir / "a/b/c/sorvane-files.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    deep.setHistoryDays(3); // forces the log file into being
    // The log has to be looked at while `deep` is open, since SQLite normally removes it when the
    // last connection closes.
    ASSERT_EQ(stat((dir / "a/b/c/sorvane-files.sqlite-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The failure names the data folder and what in its path stopped it.
TEST_F(StoreTest, OpeningWhereAFileStandsFailsNamingTheFolderAndWhy) {
    writeFile(dir / "plain");
    // Mode 0500, set next, lets the owner list and enter the folder but create nothing in it. It
    // goes back to 0700 at the end.
    makeDirs(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0500);
    // The path is stopped at its last part, at a parent that is a file, and at a parent that can't
    // be written to. The message names the whole folder asked for first and then the part that
    // stopped it, which differ in the last two cases.
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {
        {dir / "plain", "Sorvane File couldn\u2019t make the folder \u201c" + dir / "plain" +
                            "\u201d: \u201c" + dir / "plain" + "\u201d is a file, not a folder."},
        {dir / "plain/Sorvane Files", "Sorvane File couldn\u2019t make the folder \u201c" +
                                          dir / "plain/Sorvane Files" + "\u201d: \u201c" + dir / "plain" +
                                          "\u201d is a file, not a folder."},
        {dir / "locked/data", "Sorvane File couldn\u2019t make the folder \u201c" + dir / "locked/data" +
                                  "\u201d: Sorvane File isn\u2019t allowed to write in \u201c" +
                                  dir / "locked" + "\u201d. Check its permissions."},
    };
    for (const auto& c : cases) {
        if (c.folder.find("locked") != std::string::npos && ::geteuid() == 0)
            continue; // root writes anywhere
        try {
            Store store(c.folder);
            // Reached only when nothing was thrown. ADD_FAILURE records this and lets the
            // remaining cases run.
            ADD_FAILURE() << "opened " << c.folder;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    ::chmod((dir / "locked").c_str(), 0700);
}

TEST_F(StoreTest, ReopeningChangesNothing) {
    const std::string before = schema(store.db());
    // Without these two checks the comparison would also pass if both openings left the columns
    // out.
    EXPECT_NE(before.find("owner TEXT"), std::string::npos);
    EXPECT_NE(before.find("fsize INTEGER"), std::string::npos);
    Store again(dir / "data");
    EXPECT_EQ(schema(again.db()), before);
}

TEST_F(StoreTest, OlderDatabaseGainsColumnsAndSearchTexts) {
    makeDirs(dir / "old");
    {
        // The inner scope closes this connection before Store opens the file and migrates it.
        SQLite old(dir / "old/sorvane-files.sqlite");
        // These tables lack the columns owner, added, find, fileid and fsize, which the end of the
        // test looks for.
        old.exec("CREATE TABLE runs (id TEXT PRIMARY KEY, profile_id TEXT, profile_name TEXT NOT NULL, "
                 "source TEXT NOT "
                 "NULL, trigger TEXT NOT NULL, started REAL NOT NULL, finished REAL, status TEXT NOT NULL, "
                 "moved INTEGER "
                 "NOT NULL DEFAULT 0, trashed INTEGER NOT NULL DEFAULT 0, copied INTEGER NOT NULL DEFAULT 0, "
                 "skipped "
                 "INTEGER NOT NULL DEFAULT 0, failed INTEGER NOT NULL DEFAULT 0, bytes INTEGER NOT NULL "
                 "DEFAULT 0, "
                 "folders_removed INTEGER NOT NULL DEFAULT 0, note TEXT, pid INTEGER);"
                 "CREATE TABLE ops (id INTEGER PRIMARY KEY AUTOINCREMENT, run_id TEXT NOT NULL REFERENCES "
                 "runs(id) ON "
                 "DELETE CASCADE, seq INTEGER NOT NULL, item TEXT NOT NULL, kind TEXT NOT NULL, src TEXT NOT "
                 "NULL, dst "
                 "TEXT, size INTEGER NOT NULL DEFAULT 0, rule TEXT, state TEXT NOT NULL, error TEXT, extra "
                 "TEXT);");
        old.run("INSERT INTO runs (id, profile_name, source, trigger, started, status) VALUES "
                "('R','D','/d','manual',1,'done')");
        // The name has accents and capitals, and dst is NULL, so this row tests both the folding
        // and the missing destination.
        old.run("INSERT INTO ops (run_id, seq, item, kind, src, dst, state) VALUES "
                "('R',1,'/d/Résumé.PDF','trash','/d/Résumé.PDF',NULL,'done')");
        old.run("INSERT INTO ops (run_id, seq, item, kind, src, dst, state) VALUES "
                "('R',2,'/d/ＦＵＬＬ.txt','move','/d/ＦＵＬＬ.txt','/d/Documents/ＦＵＬＬ.txt','done')");
    }
    Store migrated(dir / "old");
    auto rows = migrated.db().query("SELECT find FROM ops ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    // The key is item, src and dst joined by line breaks and then folded. With a NULL dst the last
    // part is empty, which leaves the line break at the end.
    EXPECT_EQ(rows[0].string("find"), "/d/resume.pdf\n/d/resume.pdf\n");
    // The full-width letters must fold to the same text as plain "full". The expected value goes
    // through fold too, so the test doesn't depend on what else folding changes.
    EXPECT_EQ(rows[1].string("find"), TextKey::fold("/d/full.txt\n/d/full.txt\n/d/documents/full.txt"));
    EXPECT_EQ(migrated.search("resume", 10).size(), 1u);
    EXPECT_EQ(migrated.search("full.txt", 10).size(), 1u);
    auto s = schema(migrated.db());
    for (const char* col : {"owner TEXT", "added REAL", "find TEXT", "fileid TEXT", "fsize INTEGER"})
        EXPECT_NE(s.find(col), std::string::npos) << col;
}

TEST_F(StoreTest, ReopeningLooksForNoMissingSearchKeys) {
    // Every operation has had its key since the column came; a row without one (written
    // straight into the table here) shows that opening no longer searches the whole table.
    const std::string run = begin();
    // Going round insertOps leaves `find` NULL, because the statement doesn't name that column.
    store.db().run(
        "INSERT INTO ops (run_id, seq, item, kind, src, state) VALUES (?,1,'/a','move','/a','done')", {run});
    Store again(dir / "data");
    // A value here would mean that opening the journal had filled in the key.
    EXPECT_FALSE(again.db().query("SELECT find FROM ops").at(0).string("find"));
}

TEST_F(StoreTest, ANewJournalIsNeverSeenEmptyAndAnEmptyOneIsRefusedAsItIs) {
    // Made whole before it takes its name, and nothing is left of the making.
    EXPECT_GT(sizeOf(dir / "data/sorvane-files.sqlite"), 0);
    // Only the start of the name is compared, because SQLite may keep its -wal and -shm files
    // beside an open database.
    for (const std::string& name : namesIn(dir / "data"))
        EXPECT_TRUE(name.starts_with("sorvane-files.sqlite")) << name;

    makeDirs(dir / "cut");
    // SQLite by itself takes a file of zero length for a new database, so the refusal has to come
    // from the code around it.
    writeFile(dir / "cut/sorvane-files.sqlite");
    try {
        Store cut(dir / "cut");
        ADD_FAILURE() << "an empty journal was opened";
    } catch (const SQLiteError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Can\u2019t open the database: its file is empty"))
            << e.what();
    }
    // The refusal must come before anything is written: the file stays at zero bytes and no log or
    // temporary file appears beside it.
    EXPECT_EQ(sizeOf(dir / "cut/sorvane-files.sqlite"), 0);
    EXPECT_EQ(namesIn(dir / "cut"), std::vector<std::string>{"sorvane-files.sqlite"});
}

TEST_F(StoreTest, ADamagedJournalFailsCheckedReadsAndReadsAsNothingOtherwise) {
    const std::string folder = dir / "damaged";
    {
        // Closing the last connection moves the log into the main file. If `s` stayed open, the
        // rows could still be read from the log and the damage would not show.
        Store s(folder);
        Profile p;
        p.name = "Downloads";
        s.save(p);
        Plan plan;
        plan.profileName = "Downloads";
        plan.source = "/tmp/Downloads";
        s.beginRun("R", plan, RunTrigger::cli);
        (void)s.insertOps("R", {op(1, OpKind::move, "/tmp/Downloads/a.pdf", "/tmp/Downloads/PDFs/a.pdf")});
        s.update({opResult(1, OpState::done)});
        s.finishRun("R", RunStatus::done);
        // A checked read that works here shows that the failures further down come from the
        // damage.
        ASSERT_EQ(s.checked().search("a.pdf", 10).size(), 1u);
    }
    damagePagesAfterTheFirst(folder + "/sorvane-files.sqlite");

    Store damaged(folder); // the schema is intact, so it opens
    // The plain read turns the SQLite error into an empty result, so a caller can't tell damage
    // from no history. The same call through checked() throws.
    EXPECT_TRUE(damaged.runs(20).empty());
    EXPECT_THROW((void)damaged.checked().runs(20), SQLiteError);
    EXPECT_THROW((void)damaged.checked().run("R"), SQLiteError);
    EXPECT_THROW((void)damaged.checked().search("a.pdf", 10), SQLiteError);
    EXPECT_THROW((void)damaged.checked().profiles(), SQLiteError);
}

TEST_F(StoreTest, NoReadLeavesATransactionOpen) {
    const std::string run = begin();
    (void)store.insertOps(run, {op(1, OpKind::move, "/a", "/A/a"), op(2, OpKind::move, "/b", "/A/b")});
    ASSERT_NE(store.searchDb(), nullptr);
    // With no schema named, sqlite3_txn_state gives the highest state over all databases of the
    // connection, so NONE means that no read is open either. A read left open would keep the log
    // from being emptied.
    const auto idle = [](SQLite& db) { return sqlite3_txn_state(db.handle(), nullptr) == SQLITE_TXN_NONE; };
    (void)store.runs(5);
    (void)store.ops(run);
    (void)store.search("a", 5);
    (void)store.search("/a", 5);
    (void)store.currentLocation("/a", 0);
    (void)store.profiles();
    EXPECT_TRUE(idle(store.db()));
    EXPECT_TRUE(idle(*store.searchDb())) << "a search left its own connection reading";
    try {
        // Two operations are stored and the callback throws at the first, so the statement still
        // has a row to give. It must be reset while the exception passes through, or its read
        // transaction would stay open.
        store.db().forEach("SELECT * FROM ops", {}, [](const RowView&) { throw std::runtime_error("stop"); });
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(idle(store.db())) << "a read stopped half-way";
}

TEST_F(StoreTest, TheLogIsEmptiedAfterARunEvenWithAnotherProgramsConnectionOpen) {
    Store app(dir / "data"); // another program keeps the journal open and idle
    const std::string wal = dir / "data/sorvane-files.sqlite-wal";
    // Each call adds a run with 3000 operations, which puts plenty of pages into the log.
    const auto write = [&] {
        const std::string run = begin();
        std::vector<NewOp> ops;
        for (int i = 1; i <= 3000; ++i)
            ops.push_back(
                op(i, OpKind::move, "/src/file" + std::to_string(i), "/src/PDFs/file" + std::to_string(i)));
        (void)store.insertOps(run, ops);
    };
    write();
    ASSERT_GT(sizeOf(wal), 0);
    // True means the log was emptied. An idle connection holds no snapshot and so doesn't stand in
    // the way.
    EXPECT_TRUE(store.checkpoint());
    EXPECT_EQ(sizeOf(wal), 0);

    // A read the other program holds keeps the log; the checkpoint does not wait for it,
    // and the next one after the read empties the log.
    write();
    sqlite3* reader = app.db().handle();
    // BEGIN alone takes no snapshot in SQLite; the SELECT after it does, and the transaction then
    // holds it until COMMIT.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM ops;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Writes past the reader's snapshot, so the log now holds pages the reader must not see yet
    // and can't be emptied.
    write();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.checkpoint());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(store.checkpoint());
    EXPECT_EQ(sizeOf(wal), 0);
    EXPECT_EQ(store.db().query("PRAGMA journal_size_limit").at(0).integer("journal_size_limit"),
              SQLite::kLogSizeLimit);
}

TEST_F(StoreTest, TwoProgramsMigrateAFreshFolderAtOnce) {
    // A race may not show in a single try, so it is run six times, each in a folder that doesn't
    // exist yet.
    for (int round = 0; round < 6; ++round) {
        const std::string folder = dir / ("race" + std::to_string(round));
        const std::string go = dir / ("go" + std::to_string(round));
        std::vector<std::future<ProcessResult>> peers;
        // The lambda holds `folder` and `go` by reference. Both outlive the tasks, because get()
        // is called on every future before the round ends.
        for (int i = 0; i < 3; ++i)
            peers.push_back(std::async(std::launch::async, [&] {
                return runProcess(helperPath("journal_peer"), {"open", folder, go});
            }));
        // Gives the three processes time to start, so that they set off together once the `go`
        // file appears.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writeFile(go);
        for (auto& p : peers) {
            auto r = p.get();
            EXPECT_EQ(r.status, 0) << r.err;
        }
        Store after(folder);
        EXPECT_NE(schema(after.db()).find("fsize INTEGER"), std::string::npos);
    }
}

TEST_F(StoreTest, SettingsRoundTripAndReadAbsentWhenUnreadable) {
    // Nothing is stored yet, so 90 is the default; a setting read by type has no default and comes
    // back absent.
    EXPECT_EQ(store.historyDays(), 90);
    EXPECT_FALSE(store.setting<bool>("learnEnabled"));
    store.setHistoryDays(30);
    EXPECT_EQ(Store(dir / "data").historyDays(), 30);

    store.setSetting("learnDismissed", std::vector<std::string>{"a", "b"});
    EXPECT_EQ(store.setting<std::vector<std::string>>("learnDismissed"),
              (std::vector<std::string>{"a", "b"}));
    store.setSetting("learnCounts", std::map<std::string, int>{{"x", 2}});
    EXPECT_EQ((store.setting<std::map<std::string, int>>("learnCounts")),
              (std::map<std::string, int>{{"x", 2}}));

    // Dates inside settings count from 2001.
    store.setSetting("updateLastChecked", DateTime{1000.5});
    EXPECT_EQ(store.db().query("SELECT json FROM settings WHERE key='updateLastChecked'")[0].string("json"),
              "1000.5");
    EXPECT_EQ(store.setting<DateTime>("updateLastChecked"), DateTime{1000.5});

    // A value of another type, or text that is not JSON, reads as absent and stays.
    EXPECT_FALSE(store.setting<bool>("learnDismissed"));
    // Text that can't be parsed gives the default of 90 again, and the count after it shows that
    // reading didn't remove the row.
    store.db().run("INSERT OR REPLACE INTO settings (key, json) VALUES ('historyDays', 'not json')");
    EXPECT_EQ(store.historyDays(), 90);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM settings WHERE key='historyDays'"), 1);

    store.deleteSetting("learnDismissed");
    EXPECT_FALSE(store.setting<std::vector<std::string>>("learnDismissed"));
    // A value JSON cannot carry is not stored, and nothing is thrown.
    store.setSetting("bad", std::string("\xff"));
    // Asks for the stored text, because a typed read would also be absent for a value that was
    // stored but couldn't be decoded.
    EXPECT_FALSE(store.settingJson("bad"));
}

TEST_F(StoreTest, IgnoreListIsKeptUnderItsKey) {
    EXPECT_TRUE(store.ignoreList().entries.empty());
    store.setIgnoreList(IgnoreList{{"~/Downloads/keep", "*.part"}});
    EXPECT_EQ(Store(dir / "data").ignoreList().entries,
              (std::vector<std::string>{"~/Downloads/keep", "*.part"}));
    // An object without "entries" does not decode: the list reads as empty.
    store.db().run("INSERT OR REPLACE INTO settings (key, json) VALUES ('ignoreList', '{}')");
    EXPECT_TRUE(store.ignoreList().entries.empty());
}

TEST_F(StoreTest, SetupsKeepTheirPlaceAndReorderTogether) {
    Profile a = setup("A"), b = setup("B"), c = setup("C");
    for (const auto& p : {a, b, c})
        store.save(p);
    // A new profile goes to the end, and the numbering starts at 1.
    EXPECT_EQ(positions(), (std::vector<std::pair<std::string, std::int64_t>>{
                               {a.id.text(), 1}, {b.id.text(), 2}, {c.id.text(), 3}}));

    store.reorderProfiles({c.id, b.id, a.id});
    auto listed = store.profiles();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "C");
    EXPECT_EQ(listed[2].name, "A");
    // Stored without rules, read back with the built-in ones.
    ASSERT_FALSE(listed[0].rules.empty());
    // Reconciling an empty list gives the full built-in set, so the expected number follows that
    // set when it changes.
    EXPECT_EQ(listed[0].rules.size(), BuiltInRules::reconcile({}).size());

    a.name = "A2";
    // Saving a known id updates it in place: there are still three profiles, and A2 is still
    // third.
    store.save(a);
    listed = store.profiles();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].name, "A2");

    // A failing second update leaves every position as it was.
    store.db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON profiles WHEN NEW.position=1 BEGIN SELECT "
                    "RAISE(ABORT, 'no'); END;");
    auto before = positions();
    // RAISE(ABORT) undoes only the statement that failed, so updates made before it are taken back
    // only if the whole reordering is one transaction that gets rolled back.
    EXPECT_THROW(store.reorderProfiles({a.id, b.id, c.id}), SQLiteError);
    EXPECT_EQ(positions(), before);
}

TEST_F(StoreTest, UndecodableSetupIsPassedOverAndKept) {
    store.save(setup("Good"));
    // The JSON is well formed, but its name is a number, so it parses and then fails to decode as
    // a profile.
    store.db().run("INSERT INTO profiles (id, position, json) VALUES ('X', 9, '{\"name\": 5}')");
    auto listed = store.profiles();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Good");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM profiles"), 2);
}

TEST_F(StoreTest, DeletingASetupLeavesItsRuns) {
    Profile p = setup("Downloads");
    store.save(p);
    begin("/tmp/Downloads", p.id);
    store.deleteProfile(p.id);
    EXPECT_TRUE(store.profiles().empty());
    // The run is still found by the id of the deleted profile, so deleting must neither remove the
    // run nor clear its profile id.
    EXPECT_EQ(store.runs(10, p.id).size(), 1u);
}
