#pragma once
// A journal that refuses every change to some of its tables, as a full disk refuses every
// write that needs room, until lifted. Statements prepared before are prepared again, so
// cached ones are refused too.

#include "journal/SQLite.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace sorv::test {

class RefusedWrites {
  public:
    RefusedWrites(SQLite& db, std::vector<std::string> tables)
        : m_lock(db.lock()), m_db(db.handle()), m_tables(std::move(tables)) {
        std::lock_guard guard(m_lock); // the connection has no mutex of its own
        sqlite3_set_authorizer(m_db, &RefusedWrites::judge, this);
    }
    ~RefusedWrites() { lift(); }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

    void lift() {
        std::lock_guard guard(m_lock);
        if (m_db) sqlite3_set_authorizer(m_db, nullptr, nullptr);
        m_db = nullptr;
    }

  private:
    static int judge(void* self, int action, const char* table, const char*, const char*, const char*) {
        if (action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE) return SQLITE_OK;
        const auto& tables = static_cast<RefusedWrites*>(self)->m_tables;
        return table && std::find(tables.begin(), tables.end(), table) != tables.end() ? SQLITE_DENY
                                                                                       : SQLITE_OK;
    }

    std::recursive_mutex& m_lock;
    sqlite3* m_db;
    std::vector<std::string> m_tables;
};

} // namespace sorv::test
