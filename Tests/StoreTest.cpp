#include "StoreFixture.h"

#include "model/BuiltInRules.h"
#include "platform/FileOps.h"
#include "values/TextKey.h"

#include <future>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

class StoreTest : public StoreFixture {
  protected:
    std::string schema(SQLite& db) {
        std::string text;
        for (const auto& r : db.query("SELECT sql FROM sqlite_master ORDER BY name"))
            text += r.string("sql").value_or("") + ";";
        return text;
    }
    Profile setup(const std::string& name) {
        Profile p;
        p.name = name;
        p.sourcePath = "~/" + name;
        return p;
    }
    std::vector<std::pair<std::string, std::int64_t>> positions() {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const auto& r : store.db().query("SELECT id, position FROM profiles ORDER BY rowid"))
            out.emplace_back(*r.string("id"), r.integer("position"));
        return out;
    }
};

TEST_F(StoreTest, DataFolderComesFromTheEnvironment) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    {
        ScopedEnv data("SORVANE_FILES_DATA", "~/journal");
        EXPECT_EQ(Store::defaultFolder(), dir / "home/journal");
    }
    {
        ScopedEnv data("SORVANE_FILES_DATA", "");
        EXPECT_EQ(Store::defaultFolder(), dir / "home/.local/share/Sorvane Files");
        ScopedEnv xdgSet("XDG_DATA_HOME", dir / "xdg");
        EXPECT_EQ(Store::defaultFolder(), dir / "xdg/Sorvane Files");
        ScopedEnv xdgRelative("XDG_DATA_HOME", "relative");
        EXPECT_EQ(Store::defaultFolder(), dir / "home/.local/share/Sorvane Files");
    }
}

TEST_F(StoreTest, DataFolderAndDatabaseArePrivate) {
    Store deep(dir / "a/b/c");
    struct stat st {};
    ASSERT_EQ(stat((dir / "a/b/c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir / "a/b/c/sorvane-files.sqlite").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    deep.setHistoryDays(3); // forces the log file into being
    ASSERT_EQ(stat((dir / "a/b/c/sorvane-files.sqlite-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, OpeningWhereAFileStandsFails) {
    writeFile(dir / "plain");
    EXPECT_THROW(Store{dir / "plain"}, FileError);
    EXPECT_THROW(Store{dir / "plain/sub"}, FileError);
}

TEST_F(StoreTest, ReopeningChangesNothing) {
    const std::string before = schema(store.db());
    EXPECT_NE(before.find("owner TEXT"), std::string::npos);
    EXPECT_NE(before.find("fsize INTEGER"), std::string::npos);
    Store again(dir / "data");
    EXPECT_EQ(schema(again.db()), before);
}

TEST_F(StoreTest, OlderDatabaseGainsColumnsAndSearchTexts) {
    makeDirs(dir / "old");
    {
        SQLite old(dir / "old/sorvane-files.sqlite");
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
        old.run("INSERT INTO ops (run_id, seq, item, kind, src, dst, state) VALUES "
                "('R',1,'/d/Résumé.PDF','trash','/d/Résumé.PDF',NULL,'done')");
        old.run("INSERT INTO ops (run_id, seq, item, kind, src, dst, state) VALUES "
                "('R',2,'/d/ＦＵＬＬ.txt','move','/d/ＦＵＬＬ.txt','/d/Documents/ＦＵＬＬ.txt','done')");
    }
    Store migrated(dir / "old");
    auto rows = migrated.db().query("SELECT find FROM ops ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].string("find"), "/d/resume.pdf\n/d/resume.pdf\n");
    EXPECT_EQ(rows[1].string("find"), TextKey::fold("/d/full.txt\n/d/full.txt\n/d/documents/full.txt"));
    EXPECT_EQ(migrated.search("resume", 10).size(), 1u);
    EXPECT_EQ(migrated.search("full.txt", 10).size(), 1u);
    auto s = schema(migrated.db());
    for (const char* col : {"owner TEXT", "added REAL", "find TEXT", "fileid TEXT", "fsize INTEGER"})
        EXPECT_NE(s.find(col), std::string::npos) << col;
}

TEST_F(StoreTest, TwoProgramsMigrateAFreshFolderAtOnce) {
    for (int round = 0; round < 6; ++round) {
        const std::string folder = dir / ("race" + std::to_string(round));
        const std::string go = dir / ("go" + std::to_string(round));
        std::vector<std::future<ProcessResult>> peers;
        for (int i = 0; i < 3; ++i)
            peers.push_back(std::async(std::launch::async, [&] {
                return runProcess(helperPath("journal_peer"), {"open", folder, go});
            }));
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
    store.db().run("INSERT OR REPLACE INTO settings (key, json) VALUES ('historyDays', 'not json')");
    EXPECT_EQ(store.historyDays(), 90);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM settings WHERE key='historyDays'"), 1);

    store.deleteSetting("learnDismissed");
    EXPECT_FALSE(store.setting<std::vector<std::string>>("learnDismissed"));
    // A value JSON cannot carry is not stored, and nothing is thrown.
    store.setSetting("bad", std::string("\xff"));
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
    EXPECT_EQ(positions(), (std::vector<std::pair<std::string, std::int64_t>>{
                               {a.id.text(), 1}, {b.id.text(), 2}, {c.id.text(), 3}}));

    store.reorderProfiles({c.id, b.id, a.id});
    auto listed = store.profiles();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "C");
    EXPECT_EQ(listed[2].name, "A");
    // Stored without rules, read back with the built-in ones.
    ASSERT_FALSE(listed[0].rules.empty());
    EXPECT_EQ(listed[0].rules.size(), BuiltInRules::reconcile({}).size());

    a.name = "A2";
    store.save(a);
    listed = store.profiles();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].name, "A2");

    // A failing second update leaves every position as it was.
    store.db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON profiles WHEN NEW.position=1 BEGIN SELECT "
                    "RAISE(ABORT, 'no'); END;");
    auto before = positions();
    EXPECT_THROW(store.reorderProfiles({a.id, b.id, c.id}), SQLiteError);
    EXPECT_EQ(positions(), before);
}

TEST_F(StoreTest, UndecodableSetupIsPassedOverAndKept) {
    store.save(setup("Good"));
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
    EXPECT_EQ(store.runs(10, p.id).size(), 1u);
}
