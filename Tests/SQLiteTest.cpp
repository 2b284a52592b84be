/*
 * Runs the SQLite wrapper against real database files to pin down value storage, error text,
 * statement caching, transactions, locking and row views. The fixture is built anew for each test,
 * so a test can create table t without meeting rows from another. Most tests write through exec or
 * run and read back through query, which returns copied rows, or through forEach, which shows a
 * row to a callback while the statement is still open. The thread tests share the fixture's single
 * connection, and one test opens a second connection to the same file.
 */
#include "journal/SQLite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sorv;
using namespace sorv::test;

class SQLiteTest : public ::testing::Test {
  protected:
    // Must stay above db: members are built in order and destroyed in reverse, so the folder
    // exists before the database opens and the connection closes before the folder object goes.
    TempDir dir;
    SQLite db{dir / "t.sqlite"};
};

TEST_F(SQLiteTest, OpeningInAMissingFolderFails) {
    try {
        SQLite bad(dir / "missing/t.sqlite");
        FAIL();
    } catch (const SQLiteError& e) {
        // rfind from position 0 can match only at the very start, which makes this a prefix test;
        // the engine's own wording after the colon is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Can’t open the database: ", 0), 0u) << e.what();
    }
}

TEST_F(SQLiteTest, OpensInWalModeWithForeignKeys) {
    auto mode = db.query("PRAGMA journal_mode");
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(mode[0].string("journal_mode"), "wal");
    // Foreign keys and synchronous belong to a connection, not to the file, so each newly opened
    // connection has to set them again. WAL mode is stored in the file.
    EXPECT_EQ(db.query("PRAGMA foreign_keys")[0].integer("foreign_keys"), 1);
    EXPECT_EQ(db.query("PRAGMA synchronous")[0].integer("synchronous"), 2); // FULL
}

TEST_F(SQLiteTest, BindsEachKindAndReadsItBackWithoutConverting) {
    // The columns have no declared type, so SQLite applies no conversion and keeps each value in
    // the class it was bound with. A TEXT column would turn the bound 3 into text.
    db.exec("CREATE TABLE t (a, b, c, d, e, f, g, h, i);");
    auto when = DateTime::fromUnix(1700000000.123456);
    auto id = Uuid::random();
    db.run("INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?)",
           {std::nullopt, 3, true, 2.5, when, "text", Bytes{}, id, std::optional<std::string>{}});
    auto rows = db.query("SELECT * FROM t");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    // NULL columns have no entry.
    EXPECT_FALSE(r.values.count("a"));
    EXPECT_FALSE(r.string("a"));
    // integer gives 0 for NULL while string and real give an empty result, so integer alone can't
    // tell a NULL from a stored 0.
    EXPECT_EQ(r.integer("a"), 0);
    EXPECT_FALSE(r.real("a"));
    EXPECT_FALSE(r.values.count("i"));
    // Integers read as reals, never the other way round.
    EXPECT_EQ(r.integer("b"), 3);
    EXPECT_EQ(r.real("b"), 3.0);
    // A stored 2.5 gives 0, not 2: integer doesn't truncate a real but answers as it does for
    // NULL.
    EXPECT_EQ(r.integer("d"), 0);
    EXPECT_EQ(r.real("d"), 2.5);
    EXPECT_EQ(r.integer("c"), 1);
    EXPECT_EQ(r.date("e"), when);
    EXPECT_EQ(r.string("f"), "text");
    EXPECT_EQ(r.integer("f"), 0);
    EXPECT_FALSE(r.string("b"));
    // An empty blob is a value, unlike NULL, and must have an entry. SQLite binds NULL when a
    // blob's pointer is null, which an empty container may hand over, so the stored type is
    // checked below as well.
    ASSERT_TRUE(r.data("g"));
    EXPECT_TRUE(r.data("g")->empty());
    EXPECT_EQ(r.string("h"), id.text());
    EXPECT_EQ(db.query("SELECT typeof(g) AS t FROM t")[0].string("t"), "blob");
    // SQLite has no boolean class; true is stored as the integer 1.
    EXPECT_EQ(db.query("SELECT typeof(c) AS t FROM t")[0].string("t"), "integer");
}

TEST_F(SQLiteTest, RunGivesTheLastInsertRowIdEvenForAnUpdate) {
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v);");
    EXPECT_EQ(db.run("INSERT INTO t (v) VALUES (?)", {1}), 1);
    EXPECT_EQ(db.run("INSERT INTO t (v) VALUES (?)", {2}), 2);
    // An UPDATE inserts nothing, so the result is still 2, the row of the last INSERT, although
    // row 1 was changed. It is neither a count of changes nor the changed row's id.
    EXPECT_EQ(db.run("UPDATE t SET v=? WHERE id=?", {5, 1}), 2);
}

TEST_F(SQLiteTest, ErrorsCarryTheEngineMessageAndPrepareErrorsTheText) {
    try {
        (void)db.query("SELECT * FROM nowhere");
        FAIL();
    } catch (const SQLiteError& e) {
        // Preparing failed here, so the SQL text follows the engine's message. The constraint
        // error further down arises while the statement runs and has the message alone.
        EXPECT_EQ(std::string(e.what()), "no such table: nowhere in: SELECT * FROM nowhere");
    }
    db.exec("CREATE TABLE t (v TEXT NOT NULL);");
    try {
        db.run("INSERT INTO t (v) VALUES (?)", {std::nullopt});
        FAIL();
    } catch (const SQLiteError& e) {
        EXPECT_EQ(std::string(e.what()), "NOT NULL constraint failed: t.v");
    }
    // The cached statement was reset: it works again at once.
    db.run("INSERT INTO t (v) VALUES (?)", {"x"});
    EXPECT_THROW(db.exec("NOT SQL"), SQLiteError);
}

TEST_F(SQLiteTest, KeepsTwoHundredStatementsAndFinalizesTheRest) {
    const size_t before = db.cachedStatementCount(); // the pragmas ran through exec, not the cache
    // Each number makes a different SQL text. With a limit of 200, the texts up to 199 fill the
    // cache and 200 to 204 find it full, which is why 203 serves below as an uncached text.
    for (size_t i = before; i < SQLite::kStatementCacheLimit + 5; ++i)
        EXPECT_EQ(db.query("SELECT " + std::to_string(i) + " AS n")[0].integer("n"), static_cast<int64_t>(i));
    EXPECT_EQ(db.cachedStatementCount(), SQLite::kStatementCacheLimit);
    // An uncached text still runs, every time.
    EXPECT_EQ(db.query("SELECT 203 AS n")[0].integer("n"), 203);
    EXPECT_EQ(db.query("SELECT 203 AS n")[0].integer("n"), 203);
    EXPECT_EQ(db.cachedStatementCount(), SQLite::kStatementCacheLimit);
}

TEST_F(SQLiteTest, ThrowingBodyLeavesNoChangeAndItsErrorIsSeen) {
    db.exec("CREATE TABLE t (v);");
    try {
        db.transaction([&] {
            db.run("INSERT INTO t VALUES (?)", {1});
            throw std::runtime_error("body failed");
        });
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "body failed");
    }
    // The insert of 1 succeeded before the body threw, so a count of 0 shows that it was rolled
    // back.
    EXPECT_EQ(db.query("SELECT COUNT(*) AS n FROM t")[0].integer("n"), 0);
    EXPECT_FALSE(db.inTransaction());
    // Runs on the same connection after the rollback, so it also shows that a new transaction can
    // begin; the body's return value comes out through transaction.
    int n = db.transaction([&] {
        db.run("INSERT INTO t VALUES (?)", {1});
        return 7;
    });
    EXPECT_EQ(n, 7);
    EXPECT_EQ(db.query("SELECT COUNT(*) AS n FROM t")[0].integer("n"), 1);
}

TEST_F(SQLiteTest, NestedTransactionNeverRollsBackTheOuterOne) {
    db.exec("CREATE TABLE t (v);");
#ifndef NDEBUG
    // With assertions on, nesting ends the process. The death test runs the statement in a child
    // process, so this one lives on.
    EXPECT_DEATH(db.transaction([&] { db.transaction([] {}); }), "transactions never nest");
#else
    db.transaction([&] {
        db.run("INSERT INTO t VALUES (?)", {1});
        // The inner call's error is caught inside the outer body, so the outer transaction goes on
        // and commits 1 and 3, while 2 must not appear.
        EXPECT_THROW(db.transaction([&] { db.run("INSERT INTO t VALUES (?)", {2}); }), SQLiteError);
        EXPECT_TRUE(db.inTransaction());
        db.run("INSERT INTO t VALUES (?)", {3});
    });
    auto rows = db.query("SELECT v FROM t ORDER BY v");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].integer("v"), 1);
    EXPECT_EQ(rows[1].integer("v"), 3);
#endif
}

TEST_F(SQLiteTest, ThreadsNeverInterleaveBindAndStep) {
    db.exec("CREATE TABLE t (thread INTEGER, n INTEGER);");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                db.run("INSERT INTO t VALUES (?,?)", {t, i});
        });
    for (auto& th : threads)
        th.join();
    auto rows = db.query("SELECT thread, COUNT(*) AS c, SUM(n) AS s FROM t GROUP BY thread");
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.integer("c"), 200);
        // Each thread writes n from 0 to 199, which adds up to 19900. The sum catches a value
        // stored twice in place of another, which the count of 200 would miss.
        EXPECT_EQ(r.integer("s"), 199 * 200 / 2);
    }
}

TEST_F(SQLiteTest, ThreadsReadingBesideTransactionsSeeOnlyWholeTransactions) {
    // The connection's lock is its only guard: reads in place and copied, and whole
    // transactions of other threads, never meet half-way.
    db.exec("CREATE TABLE t (n INTEGER);");
    // Each transaction adds two rows, so an odd count means that a reader saw one half-way. The
    // flag is atomic because both readers may set it.
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                db.transaction([&] {
                    db.run("INSERT INTO t VALUES (1)");
                    db.run("INSERT INTO t VALUES (2)");
                });
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                db.forEach("SELECT COUNT(*) AS c FROM t", {}, [&](const RowView& r) {
                    if (r.integer("c") % 2) torn = true;
                });
                if (db.query("SELECT COUNT(*) AS c FROM t")[0].integer("c") % 2) torn = true;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(db.query("SELECT COUNT(*) AS c FROM t")[0].integer("c"), 400);
}

TEST_F(SQLiteTest, RowsReadInPlaceGiveWhatTheirCopiesGive) {
    db.exec("CREATE TABLE t (a, b, c, d, e, f);");
    db.run("INSERT INTO t VALUES (?,?,?,?,?,?)", {std::nullopt, 7, 2.5, "text", Bytes{1, 2}, Bytes{}});
    db.run("INSERT INTO t VALUES (?,?,?,?,?,?)", {"", "7", 3, std::nullopt, "x", 0});
    db.run("INSERT INTO t VALUES (?,?,?,?,?,?)", {"kept", 1, std::nullopt, 4, 5, 6});
    // The second "a" is a later column of the same name, which a copied row keeps unless it
    // holds NULL (a NULL makes no entry, so the earlier value stays).
    const std::string sql = "SELECT *, c AS a FROM t ORDER BY rowid";
    // The three rows give "a" in three ways: NULL then 2.5 reads as 2.5, an empty text then 3
    // reads as 3, and "kept" then NULL stays "kept".
    const std::vector<Row> copies = db.query(sql);
    size_t index = 0;
    db.forEach(sql, {}, [&](const RowView& view) {
        // Leaves only this callback, not the test, and keeps the index within copies if forEach
        // yields more rows than query did. The check after the loop catches too few.
        ASSERT_LT(index, copies.size());
        const Row& copy = copies[index++];
        // "missing" is no column of the query, so both forms must also agree on an unknown name.
        for (const std::string column : {"a", "b", "c", "d", "e", "f", "missing"}) {
            SCOPED_TRACE(std::to_string(index) + " " + column);
            EXPECT_EQ(view.string(column), copy.string(column));
            EXPECT_EQ(view.integer(column), copy.integer(column));
            EXPECT_EQ(view.isInteger(column), copy.isInteger(column));
            EXPECT_EQ(view.real(column), copy.real(column));
            EXPECT_EQ(view.data(column), copy.data(column));
            EXPECT_EQ(view.date(column), copy.date(column));
        }
    });
    EXPECT_EQ(index, copies.size());
}

TEST_F(SQLiteTest, ABodyThatThrowsStopsTheStatementAndLeavesNoReadOpen) {
    db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3);");
    int seen = 0;
    EXPECT_THROW(db.forEach("SELECT a FROM t", {},
                            [&](const RowView&) {
                                ++seen;
                                throw std::runtime_error("stop");
                            }),
                 std::runtime_error);
    EXPECT_EQ(seen, 1);
    // A read left open would keep the other connection's checkpoint from finishing.
    SQLite other(dir / "t.sqlite");
    // Puts a change into the WAL that is newer than anything the first connection has read, so a
    // read left open there would show up as busy in the checkpoint.
    other.run("INSERT INTO t VALUES (4)");
    EXPECT_EQ(other.query("PRAGMA wal_checkpoint(TRUNCATE)")[0].integer("busy"), 0);
    seen = 0;
    db.forEach("SELECT a FROM t", {}, [&](const RowView&) { ++seen; });
    // Starts again at the first row, although the earlier run stopped there, and includes the row
    // added by the other connection.
    EXPECT_EQ(seen, 4);
}
