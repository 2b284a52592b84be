// A second process on a data folder's journal, for the store's cross-process tests.
//   journal_peer hold FOLDER MS READYFILE     hold an immediate transaction for MS ms
//                                              (READYFILE is created once it is held)
//   journal_peer open FOLDER GOFILE           wait for GOFILE, then open (and migrate) the store
//   journal_peer die-in-insert FOLDER RUNID N K
//                                              begin run RUNID, journal N operations and
//                                              die by SIGKILL after the K-th row is written
// Exit status 0 on success, 1 with the error on standard error.
#include "journal/Store.h"
#include "model/Plan.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace sorv;

namespace {

long g_rowsLeft = 0;

void countInsert(void*, int op, const char*, const char* table, sqlite3_int64) {
    if (op == SQLITE_INSERT && std::string(table) == "ops" && --g_rowsLeft <= 0) raise(SIGKILL);
}

bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    try {
        if (mode == "hold" && argc == 5) {
            Store store(folder);
            store.db().exec("BEGIN IMMEDIATE");
            std::ofstream(argv[4]) << "held";
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(argv[3])));
            store.db().exec("COMMIT");
            return 0;
        }
        if (mode == "open" && argc == 4) {
            while (!fileExists(argv[3]))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            Store store(folder);
            return 0;
        }
        if (mode == "die-in-insert" && argc == 6) {
            Store store(folder);
            Plan plan;
            plan.profileName = "Downloads";
            plan.source = "/tmp/Downloads";
            store.beginRun(argv[3], plan, RunTrigger::cli);
            std::vector<NewOp> ops;
            long n = std::stol(argv[4]);
            for (long i = 1; i <= n; ++i) {
                NewOp op;
                op.seq = static_cast<int>(i);
                op.item = "/tmp/Downloads/file" + std::to_string(i);
                op.src = op.item;
                op.dst = "/tmp/Downloads/Documents/file" + std::to_string(i);
                ops.push_back(op);
            }
            g_rowsLeft = std::stol(argv[5]);
            sqlite3_update_hook(store.db().handle(), countInsert, nullptr);
            (void)store.insertOps(argv[3], ops);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 2;
}
