#pragma once
// The thin layer over SQLite 3 through which the store (and, inside the store's
// transactions, the engine) talks to the one database file of a data folder.
//
// Ownership: one `SQLite` per opened file, owned by the `Store` for the life of the
// program. It owns the connection and every statement it has prepared; destroying it
// finalizes them and closes the connection.
//
// Threads: any thread may call any operation. A recursive lock serialises whole
// operations (`exec`, `run`, `query`) and whole transactions, so no statement of another
// thread interleaves with a bind-and-step or with a transaction's body. That lock is the
// only guard: the connection is opened without SQLite's own mutexes, so every use of the
// handle (hooks a test installs included) must hold `lock()`. Between processes SQLite's own locking applies
// (write-ahead log; an immediate transaction takes the write lock at its start; a writer
// that finds it taken waits up to the 5000 ms busy timeout, then fails with SQLite's
// busy message).
//
// Failure: every failure is thrown as `SQLiteError`, whose `what()` is the sentence shown
// to the user. After any failure the lock is free and cached statements are reset, so the
// connection stays usable.

#include "values/Bytes.h"
#include "values/DateTime.h"
#include "values/TextHash.h"
#include "values/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sorv {

class SQLiteError : public std::runtime_error {
  public:
    explicit SQLiteError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

/// One statement parameter: absent (NULL), an integer, a boolean (1/0), a double, a
/// date-time (real seconds since 1970), a text, bytes (an empty blob stays a blob) or a
/// UUID (its upper-case text). An optional binds as NULL when empty.
class Value {
  public:
    /// A text the value only points to (see `Value::of`).
    struct TextRef {
        const std::string* text;
    };
    using Storage =
        std::variant<std::monostate, std::int64_t, bool, double, DateTime, std::string, Bytes, Uuid, TextRef>;

    Value() = default;
    Value(std::nullopt_t) {}
    Value(int v) : m_v(std::int64_t{v}) {}
    Value(long v) : m_v(std::int64_t{v}) {}
    Value(long long v) : m_v(std::int64_t{v}) {}
    Value(unsigned v) : m_v(std::int64_t{v}) {}
    Value(bool v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(DateTime v) : m_v(v) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(std::string_view v) : m_v(std::string(v)) {}
    Value(const char* v) : m_v(std::string(v)) {}
    Value(Bytes v) : m_v(std::move(v)) {}
    Value(Uuid v) : m_v(v) {}
    template <class T> Value(const std::optional<T>& v) {
        if (v) *this = Value(*v);
    }

    /// The text, bound as `Value(text)` binds it, without a copy: for the many long texts of
    /// a journal write. The text must outlive the statement's run.
    static Value of(const std::string& text) {
        Value v;
        v.m_v = TextRef{&text};
        return v;
    }
    static Value of(const std::optional<std::string>& text) { return text ? of(*text) : Value(); }

    const Storage& storage() const { return m_v; }

  private:
    Storage m_v;
};

using Params = std::vector<Value>;

/// One result row: column name (as SQLite reports it) to value. A NULL column has no
/// entry; a later column with the same name replaces an earlier one. No getter converts
/// between text and numbers.
struct Row {
    using Cell = std::variant<std::int64_t, double, std::string, Bytes>;
    std::map<std::string, Cell, std::less<>> values;

    /// The text, when the column holds one.
    std::optional<std::string> string(std::string_view column) const;
    /// `string`, pointing into the row: valid while the row lives unchanged.
    std::optional<std::string_view> text(std::string_view column) const;
    /// The integer, when the column holds one; else 0.
    std::int64_t integer(std::string_view column) const;
    std::int64_t int64(std::string_view column) const { return integer(column); }
    /// Whether the column holds an integer.
    bool isInteger(std::string_view column) const;
    /// A real, or an integer converted to a real; else absent.
    std::optional<double> real(std::string_view column) const;
    /// The bytes, when the column holds a blob.
    std::optional<Bytes> data(std::string_view column) const;
    /// `real` read as seconds since 1970.
    std::optional<DateTime> date(std::string_view column) const;

    bool operator==(const Row&) const = default;
};

/// One row of a statement that `SQLite::forEach` is stepping through, read where SQLite
/// holds it rather than copied into a `Row`: valid only inside the call it is handed to.
/// Every getter gives exactly what the same getter of the row's `Row` would.
class RowView {
  public:
    std::optional<std::string> string(std::string_view column) const;
    /// `string`, pointing into SQLite's copy of the row: valid only while the row is handed over.
    std::optional<std::string_view> text(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    std::int64_t int64(std::string_view column) const { return integer(column); }
    bool isInteger(std::string_view column) const;
    std::optional<double> real(std::string_view column) const;
    std::optional<Bytes> data(std::string_view column) const;
    std::optional<DateTime> date(std::string_view column) const;

  private:
    friend class SQLite;
    RowView(sqlite3_stmt* statement, const std::vector<std::string>& names)
        : m_statement(statement), m_names(names) {}
    /// The column a `Row` would keep under the name (the last of that name not holding NULL,
    /// since a NULL makes no entry), or -1 when there is none; `type` is its SQLite type.
    int column(std::string_view name, int& type) const;
    /// The only column of that name, -1 when there is none, or -2 when several share it.
    int onlyColumn(std::string_view name) const;

    sqlite3_stmt* m_statement;
    const std::vector<std::string>& m_names;
    // Every row of a statement has the same columns, and its reader asks for the same names
    // in the same order row after row: each name's column is found once, and the next
    // question is looked for first where the last one's answer was kept.
    struct Known {
        std::string name;
        int column;
    };
    mutable std::vector<Known> m_known;
    mutable size_t m_nextKnown = 0;
};

class SQLite {
  public:
    static constexpr std::size_t kStatementCacheLimit = 200;
    static constexpr int kBusyTimeoutMs = 5000;
    /// The write-ahead log is cut back to this size whenever it starts over, so a burst of
    /// writes while another program was reading does not leave a log that size for good.
    static constexpr std::int64_t kLogSizeLimit = 16 * 1024 * 1024;
    /// SQLite's page cache of the connection, in KiB.
    static constexpr int kPageCacheKiB = 8 * 1024;

    /// Opens or creates the file, sets the 5000 ms busy timeout and the durability
    /// pragmas. Throws "Can’t open the database: …" or the pragma's error.
    explicit SQLite(const std::string& path);
    /// Marks the constructor that opens a database only to read it.
    struct ReadOnly {};
    /// Opens an existing database only to read it, beside a connection that writes it: the
    /// file is in write-ahead-log mode already (so no pragma is set), reads see the last
    /// committed state without waiting for that writer, and every write is refused. Sets
    /// the busy timeout. Throws "Can’t open the database: …".
    SQLite(const std::string& path, ReadOnly);
    ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    /// Runs one or more statements without parameters.
    void exec(const std::string& sql);
    /// Runs one statement once; gives the connection's last insert row id (also when this
    /// statement inserted nothing).
    std::int64_t run(std::string_view sql, const Params& params = {});
    /// Runs one statement to its end and gives every row, in the order SQLite yields them.
    [[nodiscard]] std::vector<Row> query(std::string_view sql, const Params& params = {});
    /// Runs one statement to its end and hands each row to `body` as it comes, in the order
    /// SQLite yields them: for long results, where building every `Row` costs more than the
    /// query. `body` must not use this connection. An exception from `body` stops the
    /// statement and propagates; SQLite's failures throw as for `query`.
    void forEach(std::string_view sql, const Params& params, const std::function<void(const RowView&)>& body);

    /// Runs `body` inside one "BEGIN IMMEDIATE" … "COMMIT". When the body or the commit
    /// throws, rolls back (an error of the rollback itself is dropped) and rethrows the
    /// first error, so either every statement of the body is stored or none is.
    /// Transactions never nest: calling this inside a transaction is a programmer error
    /// (asserted); without assertions it throws before touching the outer transaction.
    template <class Body> auto transaction(Body&& body) -> std::invoke_result_t<Body&> {
        return within("BEGIN IMMEDIATE", body);
    }

    /// Runs `body`, which only reads, inside one "BEGIN" … "COMMIT": its queries see one
    /// state of the database, and the file locks are taken once instead of once per query.
    /// Closed on every way out, so no read transaction stays open between uses. Never
    /// nests, like `transaction`.
    template <class Body> auto reading(Body&& body) -> std::invoke_result_t<Body&> {
        return within("BEGIN", body);
    }

    /// As `transaction`, but when another connection holds the write lock, or another
    /// thread this connection, it gives up at once (false) instead of waiting, and the body
    /// does not run: for work that may as well wait for a later chance. True when the body
    /// ran and was committed; other failures throw as for `transaction`.
    template <class Body> bool transactionIfFree(Body&& body) {
        std::unique_lock guard(m_lock, std::try_to_lock);
        if (!guard || !beginIfFree()) return false;
        try {
            body();
            commit();
        } catch (...) {
            rollbackQuietly();
            throw;
        }
        return true;
    }

    /// Copies the write-ahead log into the database and truncates it to nothing, when no
    /// other connection is reading from the log or writing; never waits for them. Gives
    /// whether the log was emptied; a failure counts as not.
    bool checkpoint();

    /// The connection's lock; every operation takes it. Callers that must keep several
    /// operations together (outside a transaction) may hold it too.
    std::recursive_mutex& lock() { return m_lock; }

    /// The SQLite handle itself, for hooks a test or a diagnostic installs; statements go
    /// through the operations above.
    sqlite3* handle() const { return m_db; }

    /// Whether a transaction of this connection is open (for assertions of callers).
    bool inTransaction() const;
    /// Number of statements kept prepared.
    std::size_t cachedStatementCount() const;

  private:
    template <class Body> auto within(const char* beginning, Body& body) -> std::invoke_result_t<Body&> {
        std::lock_guard guard(m_lock);
        begin(beginning);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    /// A statement ready to step, and whether it is the one kept for its text.
    struct Prepared {
        sqlite3_stmt* statement = nullptr;
        bool cached = false;
    };
    Prepared prepare(std::string_view sql, const Params& params);
    /// Resets a kept statement (no read lock, no bindings) or finalizes another.
    void finish(const Prepared& prepared);
    /// Finishes a prepared statement on every way out of the call that stepped it, so a
    /// kept statement is always ready for its next use.
    class Finishing {
      public:
        Finishing(SQLite& db, const Prepared& p) : m_db(db), m_p(p) {}
        ~Finishing() { m_db.finish(m_p); }
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;

      private:
        SQLite& m_db;
        const Prepared m_p;
    };
    void begin(const char* statement);
    /// An immediate `begin` without waiting: false when another connection holds the write lock.
    bool beginIfFree();
    void commit();
    void rollbackQuietly();
    std::string errorMessage() const;

    sqlite3* m_db = nullptr;
    mutable std::recursive_mutex m_lock;
    // Looked up by the caller's text as it is, without making a string of it.
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> m_statements;
    bool m_inTransaction = false;
};

} // namespace sorv
