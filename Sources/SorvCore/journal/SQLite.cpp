#include "journal/SQLite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <thread>

namespace sorv {

// ---- Row

std::optional<std::string> Row::string(std::string_view column) const {
    auto it = values.find(column);
    if (it == values.end()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

std::optional<std::string_view> Row::text(std::string_view column) const {
    auto it = values.find(column);
    if (it == values.end()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&it->second)) return std::string_view(*s);
    return std::nullopt;
}

std::int64_t Row::integer(std::string_view column) const {
    auto it = values.find(column);
    if (it == values.end()) return 0;
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
    return 0;
}

bool Row::isInteger(std::string_view column) const {
    auto it = values.find(column);
    return it != values.end() && std::holds_alternative<std::int64_t>(it->second);
}

std::optional<double> Row::real(std::string_view column) const {
    auto it = values.find(column);
    if (it == values.end()) return std::nullopt;
    if (auto* d = std::get_if<double>(&it->second)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<Bytes> Row::data(std::string_view column) const {
    auto it = values.find(column);
    if (it == values.end()) return std::nullopt;
    if (auto* b = std::get_if<Bytes>(&it->second)) return *b;
    return std::nullopt;
}

std::optional<DateTime> Row::date(std::string_view column) const {
    auto d = real(column);
    if (!d) return std::nullopt;
    return DateTime::fromUnix(*d);
}

// ---- RowView

int RowView::onlyColumn(std::string_view name) const {
    int found = -1;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] != name) continue;
        if (found >= 0) return -2;
        found = static_cast<int>(i);
    }
    return found;
}

int RowView::column(std::string_view name, int& type) const {
    int only = -2;
    auto same = [&](const Known& k) {
        return k.name.size() == name.size() && std::memcmp(k.name.data(), name.data(), name.size()) == 0;
    };
    if (m_nextKnown < m_known.size() && same(m_known[m_nextKnown])) {
        only = m_known[m_nextKnown++].column;
    } else {
        auto it = std::find_if(m_known.begin(), m_known.end(), same);
        if (it == m_known.end()) {
            m_known.push_back({std::string(name), onlyColumn(name)});
            it = m_known.end() - 1;
        }
        only = it->column;
        m_nextKnown = static_cast<size_t>(it - m_known.begin()) + 1;
    }
    if (only == -1) return -1;
    if (only >= 0) {
        type = sqlite3_column_type(m_statement, only);
        return type == SQLITE_NULL ? -1 : only;
    }
    for (int i = static_cast<int>(m_names.size()) - 1; i >= 0; --i) {
        if (m_names[static_cast<size_t>(i)] != name) continue;
        type = sqlite3_column_type(m_statement, i);
        if (type != SQLITE_NULL) return i;
    }
    return -1;
}

std::optional<std::string> RowView::string(std::string_view name) const {
    int type = SQLITE_NULL;
    const int i = column(name, type);
    if (i < 0 || type != SQLITE_TEXT) return std::nullopt;
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
    return std::string(text ? text : "");
}

std::optional<std::string_view> RowView::text(std::string_view name) const {
    int type = SQLITE_NULL;
    const int i = column(name, type);
    if (i < 0 || type != SQLITE_TEXT) return std::nullopt;
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
    return text ? std::string_view(text) : std::string_view();
}

std::int64_t RowView::integer(std::string_view name) const {
    int type = SQLITE_NULL;
    const int i = column(name, type);
    if (i < 0 || type != SQLITE_INTEGER) return 0;
    return sqlite3_column_int64(m_statement, i);
}

bool RowView::isInteger(std::string_view name) const {
    int type = SQLITE_NULL;
    return column(name, type) >= 0 && type == SQLITE_INTEGER;
}

std::optional<double> RowView::real(std::string_view name) const {
    int type = SQLITE_NULL;
    const int i = column(name, type);
    if (i < 0) return std::nullopt;
    switch (type) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, i);
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_column_int64(m_statement, i));
    default:
        return std::nullopt;
    }
}

std::optional<Bytes> RowView::data(std::string_view name) const {
    int type = SQLITE_NULL;
    const int i = column(name, type);
    if (i < 0 || type != SQLITE_BLOB) return std::nullopt;
    auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, i));
    const int size = sqlite3_column_bytes(m_statement, i);
    return blob ? Bytes(blob, blob + size) : Bytes{};
}

std::optional<DateTime> RowView::date(std::string_view name) const {
    auto d = real(name);
    if (!d) return std::nullopt;
    return DateTime::fromUnix(*d);
}

// ---- SQLite

namespace {

// Every use of the connection already holds `m_lock`, so SQLite's own mutex around each
// call (taken again by every bind, step and column read) would only cost time.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA fullfsync=ON; "
                                 "PRAGMA checkpoint_fullfsync=ON; PRAGMA foreign_keys=ON;";

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    sqlite3_bind_text(st, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

// A parameter's own text or bytes, bound without a copy: every statement is stepped and
// then reset with its bindings cleared (`finish`) while the caller's parameters still live.
void bindTextInPlace(sqlite3_stmt* st, int index, const std::string& text) {
    sqlite3_bind_text(st, index, text.c_str(), -1, SQLITE_STATIC);
}

void bind(sqlite3_stmt* st, int index, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                sqlite3_bind_null(st, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                sqlite3_bind_int64(st, index, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                sqlite3_bind_int64(st, index, v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, double>) {
                sqlite3_bind_double(st, index, v);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                sqlite3_bind_double(st, index, v.unix());
            } else if constexpr (std::is_same_v<T, std::string>) {
                bindTextInPlace(st, index, v);
            } else if constexpr (std::is_same_v<T, Value::TextRef>) {
                bindTextInPlace(st, index, *v.text);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                // A zero-length blob, not NULL: the pointer must not be null for that.
                static const std::uint8_t kEmpty = 0;
                sqlite3_bind_blob(st, index, v.empty() ? &kEmpty : v.data(), static_cast<int>(v.size()),
                                  SQLITE_STATIC);
            } else if constexpr (std::is_same_v<T, Uuid>) {
                bindText(st, index, v.text()); // a text made here, so copied
            }
        },
        value.storage());
}

} // namespace

SQLite::SQLite(const std::string& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, kOpenFlags, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = handle ? sqlite3_errmsg(handle) : "unknown error";
        sqlite3_close(handle);
        throw SQLiteError("Can’t open the database: " + text);
    }
    m_db = handle;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Switching a new database to write-ahead logging needs it to itself for a moment, and
    // SQLite reports "database is locked" at once, without waiting, when another program
    // is opening the same new file. Waiting here, up to the busy timeout, lets both start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        char* error = nullptr;
        int rc = sqlite3_exec(m_db, kPragmas, nullptr, nullptr, &error);
        if (rc == SQLITE_OK) break;
        std::string message = error ? error : errorMessage();
        sqlite3_free(error);
        if ((rc & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The destructor does not run for a half-built object.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SQLiteError(message);
    }
    // Not durability settings, so outside the fixed text above; they need no lock. A run's
    // operations are written, then updated, then read back in turn: with SQLite's default
    // page cache (2 MB) a run of 10,000 items reads its own pages back from the disk.
    sqlite3_exec(m_db, ("PRAGMA cache_size=-" + std::to_string(kPageCacheKiB) + ";").c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_exec(m_db, ("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit) + ";").c_str(), nullptr,
                 nullptr, nullptr);
}

SQLite::~SQLite() {
    for (auto& [sql, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
    if (m_db) sqlite3_close(m_db);
}

std::string SQLite::errorMessage() const {
    return m_db ? sqlite3_errmsg(m_db) : "unknown error";
}

void SQLite::exec(const std::string& sql) {
    std::lock_guard guard(m_lock);
    char* error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : errorMessage();
        sqlite3_free(error);
        throw SQLiteError(message);
    }
}

SQLite::Prepared SQLite::prepare(std::string_view sql, const Params& params) {
    Prepared p;
    if (auto it = m_statements.find(sql); it != m_statements.end()) {
        // Already reset, its bindings cleared: every use ends in `finish`.
        p = {it->second, true};
    } else {
        // The text's length is given, so it needs no terminating zero byte.
        if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &p.statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(p.statement);
            throw SQLiteError(errorMessage() + " in: " + std::string(sql));
        }
        if (p.statement && m_statements.size() < kStatementCacheLimit) {
            m_statements.emplace(std::string(sql), p.statement);
            p.cached = true;
        }
    }
    for (size_t i = 0; i < params.size(); ++i)
        bind(p.statement, static_cast<int>(i + 1), params[i]);
    return p;
}

void SQLite::finish(const Prepared& p) {
    if (!p.statement) return;
    if (p.cached) {
        // Reset so the cached statement holds no read lock between uses.
        sqlite3_reset(p.statement);
        sqlite3_clear_bindings(p.statement);
    } else {
        sqlite3_finalize(p.statement);
    }
}

std::int64_t SQLite::run(std::string_view sql, const Params& params) {
    std::lock_guard guard(m_lock);
    const Prepared p = prepare(sql, params);
    if (!p.statement) return sqlite3_last_insert_rowid(m_db); // an empty text prepares to nothing
    const Finishing finishing(*this, p);
    int rc = sqlite3_step(p.statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SQLiteError(errorMessage());
    return sqlite3_last_insert_rowid(m_db);
}

std::vector<Row> SQLite::query(std::string_view sql, const Params& params) {
    std::lock_guard guard(m_lock);
    const Prepared p = prepare(sql, params);
    sqlite3_stmt* st = p.statement;
    std::vector<Row> rows;
    if (!st) return rows;
    const Finishing finishing(*this, p);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row row;
        int count = sqlite3_column_count(st);
        for (int i = 0; i < count; ++i) {
            std::string name = sqlite3_column_name(st, i);
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                row.values.insert_or_assign(name, std::int64_t{sqlite3_column_int64(st, i)});
                break;
            case SQLITE_FLOAT:
                row.values.insert_or_assign(name, sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT: {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row.values.insert_or_assign(name, std::string(text ? text : ""));
                break;
            }
            case SQLITE_BLOB: {
                auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, i));
                int size = sqlite3_column_bytes(st, i);
                row.values.insert_or_assign(name, blob ? Bytes(blob, blob + size) : Bytes{});
                break;
            }
            default: // NULL: no entry
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw SQLiteError(errorMessage()); // rows read so far are dropped
    return rows;
}

void SQLite::forEach(std::string_view sql, const Params& params,
                     const std::function<void(const RowView&)>& body) {
    std::lock_guard guard(m_lock);
    const Prepared p = prepare(sql, params);
    sqlite3_stmt* st = p.statement;
    if (!st) return;
    // Names are read once the first row is there: a step may prepare the statement again
    // (after a schema change), which can change its columns and frees the names read before.
    std::vector<std::string> names;
    const RowView row(st, names);
    const Finishing finishing(*this, p); // also when `body` throws
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (names.empty())
            for (int i = 0, count = sqlite3_column_count(st); i < count; ++i)
                names.emplace_back(sqlite3_column_name(st, i));
        body(row);
    }
    if (rc != SQLITE_DONE) throw SQLiteError(errorMessage());
}

void SQLite::begin(const char* statement) {
    // A nested "BEGIN IMMEDIATE" would fail, and its rollback would undo the outer
    // transaction, whose remaining statements would then commit one by one.
    bool nested = m_inTransaction || sqlite3_get_autocommit(m_db) == 0;
    assert(!nested && "transactions never nest");
    if (nested) throw SQLiteError("cannot start a transaction within a transaction");
    exec(statement);
    m_inTransaction = true;
}

bool SQLite::beginIfFree() {
    sqlite3_busy_timeout(m_db, 0);
    try {
        begin("BEGIN IMMEDIATE");
    } catch (const SQLiteError&) {
        const bool busy = (sqlite3_errcode(m_db) & 0xff) == SQLITE_BUSY;
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        if (busy) return false;
        throw;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
}

bool SQLite::checkpoint() {
    std::lock_guard guard(m_lock);
    if (m_inTransaction) return false;
    sqlite3_busy_timeout(m_db, 0);
    bool emptied = false;
    try {
        // One row: whether it was kept from finishing, frames in the log, frames copied.
        const auto rows = query("PRAGMA wal_checkpoint(TRUNCATE)");
        emptied = !rows.empty() && rows[0].integer("busy") == 0;
    } catch (const SQLiteError&) {
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return emptied;
}

void SQLite::commit() {
    exec("COMMIT");
    m_inTransaction = false;
}

void SQLite::rollbackQuietly() {
    if (!m_inTransaction) return; // nothing of ours is open (BEGIN failed or was refused)
    try {
        exec("ROLLBACK");
    } catch (const SQLiteError&) {
    }
    m_inTransaction = false;
}

bool SQLite::inTransaction() const {
    std::lock_guard guard(m_lock);
    return m_inTransaction || (m_db && sqlite3_get_autocommit(m_db) == 0);
}

std::size_t SQLite::cachedStatementCount() const {
    std::lock_guard guard(m_lock);
    return m_statements.size();
}

SQLite::SQLite(const std::string& path, ReadOnly) {
    // Used by one thread at a time, under the lock, like every connection here.
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string text = handle ? sqlite3_errmsg(handle) : "unknown error";
        sqlite3_close(handle);
        throw SQLiteError("Can’t open the database: " + text);
    }
    m_db = handle;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

} // namespace sorv
