// Holds the write lock of a journal database for a number of seconds, then exits.
// Usage: db_holder DATABASE SECONDS
#include <chrono>
#include <cstdlib>
#include <sqlite3.h>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
