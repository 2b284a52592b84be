// Journal write and search costs, against a bare SQLite loop doing the same work.
//
//   JournalBench [FOLDER]     (default: a new folder under /tmp; it must be a local disk)
//
// insertOps of 10,000 and 50,000 operations, and update in batches of 250, on the store
// (write-ahead log, full synchronous writes), each beside the same rows written by a bare
// sqlite3 loop in one transaction on a database opened the same way; then search latency
// over 100,000 and 1,000,000 operation rows, a hit and a miss, through the store (its
// substring index) beside a scan of every search key (how it searched before the index),
// with the goal: at most 150 ms at a million operations. Searches fill the index as they
// go; here it is filled before the timing, and the time that took is printed too. Then the
// same searches while another thread journals runs of 200 operations back to back through
// the same store (as a tidy does while the History screen searches): their p95 beside the
// goal, and the number of runs written meanwhile.
#include "journal/Store.h"
#include "model/Plan.h"
#include "values/TextKey.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace sorv;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<NewOp> makeOps(int n, int salt) {
    std::vector<NewOp> ops;
    ops.reserve(n);
    for (int i = 1; i <= n; ++i) {
        NewOp op;
        op.seq = i;
        op.item = "/home/user/Downloads/Résumé " + std::to_string(salt) + "-" + std::to_string(i) + ".pdf";
        op.kind = OpKind::move;
        op.src = op.item;
        op.dst = "/home/user/Downloads/PDFs/2026/Résumé " + std::to_string(salt) + "-" + std::to_string(i) +
                 ".pdf";
        op.size = 1000 + i;
        op.rule = "PDFs";
        ops.push_back(op);
    }
    return ops;
}

std::string begin(Store& store) {
    Plan plan;
    plan.profileName = "Downloads";
    plan.source = "/home/user/Downloads";
    std::string id = Uuid::random().text();
    store.beginRun(id, plan, RunTrigger::manual);
    return id;
}

// The same inserts and updates with the C interface directly.
struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE IF NOT EXISTS ops (id INTEGER "
            "PRIMARY KEY AUTOINCREMENT, run_id TEXT, seq INTEGER, item TEXT, kind TEXT, src TEXT, dst TEXT, "
            "size INTEGER, rule TEXT, state TEXT, error TEXT, extra TEXT, added REAL, find TEXT, fileid "
            "TEXT, "
            "fsize INTEGER); CREATE INDEX IF NOT EXISTS ops_run ON ops(run_id, seq); CREATE INDEX IF NOT "
            "EXISTS ops_src ON ops(src);",
            nullptr, nullptr, nullptr);
    }
    ~Bare() { sqlite3_close(db); }

    std::vector<sqlite3_int64> insert(const std::string& run, const std::vector<NewOp>& ops) {
        std::vector<sqlite3_int64> ids;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO ops (run_id, seq, item, kind, src, dst, size, rule, state, find) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& op : ops) {
            std::string find = TextKey::fold(op.item + "\n" + op.src + "\n" + op.dst.value_or(""));
            sqlite3_bind_text(st, 1, run.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, op.seq);
            sqlite3_bind_text(st, 3, op.item.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, "move", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, op.src.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 6, op.dst->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 7, op.size);
            sqlite3_bind_text(st, 8, op.rule->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 9, "planned", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 10, find.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
            ids.push_back(sqlite3_last_insert_rowid(db));
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        return ids;
    }

    void update(const std::vector<sqlite3_int64>& ids, size_t batch) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE ops SET state=?, error=? WHERE id=?", -1, &st, nullptr);
        for (size_t i = 0; i < ids.size(); i += batch) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (size_t j = i; j < std::min(ids.size(), i + batch); ++j) {
                sqlite3_bind_text(st, 1, "done", -1, SQLITE_STATIC);
                sqlite3_bind_null(st, 2);
                sqlite3_bind_int64(st, 3, ids[j]);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(st);
    }
};

void updateInBatches(Store& store, const std::vector<std::int64_t>& ids, size_t batch) {
    for (size_t i = 0; i < ids.size(); i += batch) {
        std::vector<OpUpdate> updates;
        for (size_t j = i; j < std::min(ids.size(), i + batch); ++j)
            updates.push_back(OpUpdate{ids[j], OpState::done, {}, {}, {}, {}, {}});
        store.update(updates);
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path folder =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("journal-bench-" + Uuid::random().text());
    fs::create_directories(folder);
    std::printf("folder: %s\n\n", folder.c_str());

    std::printf("%-28s %12s %12s %8s\n", "write", "store s", "bare s", "ratio");
    for (int n : {10000, 50000}) {
        Store store((folder / ("store" + std::to_string(n))).string());
        Bare bare((folder / ("bare" + std::to_string(n) + ".sqlite")).string());
        auto ops = makeOps(n, n);
        std::string run = begin(store);

        auto t = Clock::now();
        auto ids = store.insertOps(run, ops);
        double storeInsert = secondsSince(t);
        t = Clock::now();
        auto bareIds = bare.insert(run, ops);
        double bareInsert = secondsSince(t);
        std::printf("%-28s %12.3f %12.3f %8.2f\n", ("insertOps " + std::to_string(n)).c_str(), storeInsert,
                    bareInsert, storeInsert / bareInsert);

        t = Clock::now();
        updateInBatches(store, ids, 250);
        double storeUpdate = secondsSince(t);
        t = Clock::now();
        bare.update(bareIds, 250);
        double bareUpdate = secondsSince(t);
        std::printf("%-28s %12.3f %12.3f %8.2f\n", ("update " + std::to_string(n) + " by 250").c_str(),
                    storeUpdate, bareUpdate, storeUpdate / bareUpdate);
    }

    std::printf("\n%-20s %10s %10s %10s %10s %10s\n", "search (limit 100)", "hit ms", "miss ms", "scan hit",
                "scan miss", "goal ms");
    Store store((folder / "search").string());
    int rows = 0;
    for (int target : {100000, 1000000}) {
        while (rows < target) {
            int n = std::min(50000, target - rows);
            std::string run = begin(store);
            auto ids = store.insertOps(run, makeOps(n, rows));
            updateInBatches(store, ids, 5000);
            rows += n;
        }
        // What searches add to the index as they go, all at once here.
        auto t0 = Clock::now();
        store.indexSearchKeys(target);
        const double indexing = secondsSince(t0);
        const int repeats = 5;
        auto time = [&](const char* query) {
            auto t = Clock::now();
            size_t hits = 0;
            for (int i = 0; i < repeats; ++i)
                hits += store.search(query, 100).size();
            (void)hits;
            return secondsSince(t) * 1000.0 / repeats;
        };
        // The statement searches ran before the index, on the same rows.
        auto scan = [&](const char* query) {
            std::string pattern = "%" + TextKey::fold(query) + "%";
            auto t = Clock::now();
            for (int i = 0; i < repeats; ++i)
                (void)store.db().query(
                    "SELECT ops.*, runs.id AS rid FROM ops JOIN runs ON runs.id = ops.run_id "
                    "WHERE ops.kind IN ('move','trash','copy') AND ops.state IN "
                    "('done','unknown','undone') AND ops.find LIKE ? ESCAPE '\\' ORDER BY "
                    "ops.id DESC LIMIT 100",
                    {pattern});
            return secondsSince(t) * 1000.0 / repeats;
        };
        const char* hit = "resume 7";
        const char* miss = "no such name anywhere";
        std::printf("%-20s %10.2f %10.2f %10.2f %10.2f %10s   (indexing the new rows took %.1f s)\n",
                    (std::to_string(target) + " rows").c_str(), time(hit), time(miss), scan(hit), scan(miss),
                    target == 1000000 ? "150" : "-", indexing);

        // The same searches while the journal is written back to back.
        std::atomic<bool> writing{true};
        std::atomic<int> written{0};
        std::thread writer([&] {
            while (writing) {
                std::string run = begin(store);
                auto ids = store.insertOps(run, makeOps(200, 2000000 + written));
                updateInBatches(store, ids, 250);
                store.finishRun(run, RunStatus::done);
                ++written;
            }
        });
        std::vector<double> hits, misses;
        for (int i = 0; i < 40; ++i)
            for (auto [query, into] : {std::pair{hit, &hits}, std::pair{miss, &misses}}) {
                auto t = Clock::now();
                (void)store.search(query, 100);
                into->push_back(secondsSince(t) * 1000.0);
            }
        writing = false;
        writer.join();
        rows += written * 200;
        std::printf("%-20s %10.2f %10.2f %21s %10s   (p95 while %d runs of 200 were journaled back to "
                    "back)\n",
                    "  while writing", percentile(hits, 0.95), percentile(misses, 0.95), "",
                    target == 1000000 ? "150" : "-", written.load());
    }
    fs::remove_all(folder);
    return 0;
}
