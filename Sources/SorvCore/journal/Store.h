#pragma once
// The journal database of one data folder: runs and their file operations, the folder
// setups, and a key-to-JSON settings table. The app and the command-line tool each build
// one `Store` (through the engine facade) and keep it for the life of the program; both
// may have the same data folder open at once.
//
// Invariants of the journal:
//  1. No file is touched before its operation is committed: the engine begins the run,
//     then journals every planned operation in one transaction (`insertOps`), and only
//     then acts. If either write fails nothing was touched, and the engine deletes its
//     just-begun row outright with "DELETE FROM runs WHERE id=?" on `db()` (the
//     `deleteRun` below spares running runs, so it would leave a run stuck "Running").
//  2. Every result is written back as soon as it is known, in batches; a batch is one
//     transaction, so a retried batch never applies twice in part.
//  3. An operation still `planned` (a tidy) or `undoing` (an undo) after its process died
//     is settled from what the disk shows (`reconcile`, `reconcileUndo`).
//  4. A run names its owner (`ProcessIdentity`); it is settled by another process only
//     once that owner has ended, and a run a live process is carrying out or undoing is
//     never settled, undone or deleted by another.
//  5. Transactions never nest; the engine calls `update` and `beginUndo` as they are,
//     never inside its own transaction.
//
// Run status:
//   (no row)          -> running                 beginRun
//   running           -> done | stopped | failed the engine: reconcile, then finishRun
//   running           -> interrupted             recovery: reconcile, then finishRun
//   any but running   -> undoing                 beginUndo
//   undoing           -> undone | partlyUndone   settleUndoStatus (after the undo, or via reconcileUndo)
//   any but running, or undoing by a gone owner -> removed   deleteRun, deleteRuns
// Operation state:
//   (no row)                            -> planned                   insertOps
//   planned                             -> done | failed | skipped   the engine's results (update)
//   planned                             -> done | skipped | unknown  reconcile
//   done | undoFailed | unknown | undoing -> undoing                 beginUndo
//   undoing                             -> undone | undoFailed       the undo's results (update)
//   undoing                             -> done | undone | unknown   reconcileUndo
//
// Failure: opening throws (folder, database, schema, migration). The writes the protocol
// depends on (`beginRun`, `insertOps`, `update`, `finishRun`, `beginUndo`) and the setup
// writes throw `SQLiteError`. Clean-up and settling (`setSkipped`, `deleteRun`,
// `reconcile`, `reconcileUndo`, `settleUndoStatus`, `reconcileInterrupted`,
// `recoverIfAbandoned`) and settings writes ignore errors. Reads never throw: they give
// nothing, an empty list, zero, or the path they were asked about.
//
// Threads: any thread may call; every statement goes through the connection's lock, and
// multi-statement writes hold it for their whole immediate transaction. Between
// processes SQLite's write-ahead log and 5000 ms busy timeout arbitrate. The history
// search reads on a second, read-only connection of its own, so it neither waits for the
// journal's writes nor holds them up, and sees what was last committed. The store may be
// destroyed while a search runs on another thread: the destructor cuts that search short
// and waits for it to end.
//
// Paths: the engine journals `item`, `src` and `dst` in `Paths::canonical` form;
// `currentLocation` and `wasPutBack` canonicalize the path they are given.

#include "journal/JournalRecords.h"
#include "journal/SQLite.h"
#include "model/IgnoreList.h"
#include "model/Profile.h"
#include "values/Json.h"
#include "values/Uuid.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sorv {

struct Plan;

namespace settingcoding {
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class T> struct IsMap<std::map<std::string, T>> : std::true_type {};

template <class T> Json encode(const T& value) {
    if constexpr (IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : value)
            a.push_back(encode(e));
        return a;
    } else if constexpr (IsMap<T>::value) {
        Json o = Json::object();
        for (const auto& [k, v] : value)
            o[k] = encode(v);
        return o;
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> ||
                         std::is_same_v<T, std::string>) {
        return Json(value);
    } else {
        return toJson(value);
    }
}

template <class T> T decode(const Json& value) {
    if constexpr (IsVector<T>::value) {
        T out;
        for (const auto& e : json::array(value))
            out.push_back(decode<typename T::value_type>(e));
        return out;
    } else if constexpr (IsMap<T>::value) {
        if (!value.is_object()) throw JsonError("not an object");
        T out;
        for (const auto& [k, v] : value.items())
            out.emplace(k, decode<typename T::mapped_type>(v));
        return out;
    } else {
        return json::as<T>(value);
    }
}
} // namespace settingcoding

class Store {
  public:
    using NewOp = sorv::NewOp;
    using OpUpdate = sorv::OpUpdate;

    /// A history-search hit: the operation, its run, and where the item is now as far as
    /// the journal knows.
    struct Found {
        OpRecord op;
        RunRecord run;
        std::string nowAt;
        bool operator==(const Found&) const = default;
    };

    /// Totals of the runs started since a date.
    struct Summary {
        std::int64_t items = 0;
        std::int64_t trashedBytes = 0;
        std::int64_t runs = 0;
    };

    static constexpr const char* kDatabaseName = "sorvane-files.sqlite";

    /// `SORVANE_FILES_DATA` when set and not empty (a leading "~" expanded, nothing
    /// appended); else "Sorvane Files" in `$XDG_DATA_HOME` (when absolute) or in
    /// ~/.local/share. Not created here.
    static std::string defaultFolder();

    /// Creates the folder (0700, with missing parents), opens or creates the database
    /// (0600) and brings its schema up to date. Throws `FileError` or `SQLiteError`; a
    /// store is either fully migrated or not built. A database file that exists but is
    /// empty is refused (`SQLiteError`) and left as it is: a journal is only ever put in
    /// place whole, so an empty one is a damaged one, never a new one to start over.
    explicit Store(std::string folder);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    /// Folds the write-ahead log back into the database and empties it, when no other
    /// connection is reading from it or writing; never waits. The engine calls it after
    /// each tidy and undo, so that the log of a program that keeps the journal open
    /// beside others does not grow with every run. Gives whether the log was emptied.
    bool checkpoint();

    SQLite& db() const { return *m_db; }
    /// The read-only connection the history search reads on, for hooks a test or a
    /// diagnostic installs; null when it could not be opened (searches then read on `db()`).
    SQLite* searchDb() const { return m_reader.get(); }
    const std::string& folder() const { return m_folder; }

    // ---- Settings: JSON values by key. Reads give absent on any failure; writes and
    // deletes ignore every error, encoding errors included.

    std::optional<Json> settingJson(std::string_view key) const;
    void setSettingJson(std::string_view key, const Json& value);
    template <class T> std::optional<T> setting(std::string_view key) const {
        auto value = settingJson(key);
        if (!value) return std::nullopt;
        try {
            return settingcoding::decode<T>(*value);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    template <class T> void setSetting(std::string_view key, const T& value) {
        Json encoded;
        try {
            encoded = settingcoding::encode(value);
        } catch (const std::exception&) {
            return;
        }
        setSettingJson(key, encoded);
    }
    void deleteSetting(std::string_view key);

    /// The ignore list (key `ignoreList`); empty when absent or unreadable.
    IgnoreList ignoreList() const;
    void setIgnoreList(const IgnoreList& list);
    /// Days of history to keep (key `historyDays`); 90 when absent. Not range-checked.
    int historyDays() const;
    void setHistoryDays(int days);

    // ---- Folder setups

    /// The stored setups in the user's order, their built-in rules brought up to date;
    /// rows that no longer decode are passed over (and kept). Never fails.
    std::vector<Profile> profiles() const;
    /// Inserts or replaces a setup; a stored one keeps its place, a new one goes last.
    void save(const Profile& profile);
    void deleteProfile(const Uuid& id);
    /// Positions 0, 1, 2... in the order given, in one transaction.
    void reorderProfiles(const std::vector<Uuid>& ids);

    // ---- Writing a tidy (the engine, in this order)

    void beginRun(const std::string& id, const Plan& plan, RunTrigger trigger);
    /// Journals every planned operation in one transaction; gives their row ids in list
    /// order. On failure nothing of the list is stored.
    [[nodiscard]] std::vector<std::int64_t> insertOps(const std::string& runID,
                                                      const std::vector<NewOp>& ops);
    void setSkipped(const std::string& runID, int count);
    /// Writes a batch of results in one transaction; an empty batch does nothing.
    void update(const std::vector<OpUpdate>& updates);
    /// Settles the run's still-`planned` operations from the disk. True when none is left
    /// planned: every decision was written (or none was needed). A run is finished only
    /// after that, so that a journal that refuses the decisions leaves it for a later try.
    bool reconcile(const std::string& runID);
    /// Stores the totals recomputed from the operations, the finish time and the status.
    void finishRun(const std::string& runID, RunStatus status);
    /// Forgets a run and its operations, unless it is running or a live process is undoing it.
    void deleteRun(const std::string& runID);

    // ---- Reading

    std::optional<RunRecord> run(const std::string& id) const;
    /// Newest first, optionally of one setup.
    std::vector<RunRecord> runs(int limit, const std::optional<Uuid>& profileID = std::nullopt) const;
    std::vector<OpRecord> ops(const std::string& runID) const;
    /// The ids of the run's operations in the undone state (none when the read fails).
    std::set<std::int64_t> undoneOpIDs(const std::string& runID) const;
    /// Where a journaled item is now: follows at most 50 later moves and trashes of it.
    std::string currentLocation(const std::string& of, std::int64_t after) const;
    /// `currentLocation` of each (path, operation id), in order, read in one read transaction.
    std::vector<std::string>
    currentLocations(const std::vector<std::pair<std::string, std::int64_t>>& asked) const;

    // ---- Recording an undo

    /// Marks the operations `undoing` and takes charge of the run, in one transaction.
    void beginUndo(const std::string& runID, const std::vector<std::int64_t>& opIDs);
    /// Sets the run `undone` or `partlyUndone`; false when that could not be written.
    bool settleUndoStatus(const std::string& runID);
    /// Settles operations an undo marked but never wrote back, then the run's status. False
    /// when the decisions could not be written: the run then stays `undoing` (its status is
    /// not settled over operations still marked), for the next start or undo to settle.
    bool reconcileUndo(const std::string& runID);

    // ---- Settling what other processes left

    /// Settles every running or undoing run whose owner has gone; gives how many. A run
    /// whose settling could not be written counts as not settled and stays as it was.
    int reconcileInterrupted();
    /// `reconcileInterrupted`, giving the ids of the runs it settled, so that the engine can
    /// clear what they left on the disk.
    std::vector<std::string> settleInterrupted();
    void recoverIfAbandoned(const std::string& runID);
    /// The run is being undone by another process that still runs.
    bool isBeingUndoneElsewhere(const std::string& runID) const;

    // ---- History

    /// Moves, trashes and copies whose paths contain the query (case, diacritics and width
    /// folded; "%", "_" and "\" literal), newest first, at most `limit`.
    std::vector<Found> search(std::string_view query, int limit) const;
    /// Adds up to `most` operations not yet in the substring index of the search keys to it,
    /// oldest first, when no other program is writing; errors are ignored. `search` calls it.
    void indexSearchKeys(std::int64_t most) const;
    /// Forgets runs started more than `olderThan` days ago (never running ones, nor ones a
    /// live process is undoing); gives the number actually removed.
    int deleteRuns(int olderThan);
    /// `deleteRuns` for an engine's start, which must not wait on another program: it only
    /// reads unless some run is old enough, and then deletes only if the journal's write
    /// lock is free at once, else leaves the pruning to a later start.
    int pruneRuns(int olderThan);
    Summary summary(DateTime since) const;
    /// Items whose move failed because their disk has no Trash.
    std::set<std::string> cantMove() const;
    /// The latest move or trash from that path was put back (or is being).
    bool wasPutBack(const std::string& path) const;
    /// The setup's done moves of runs started since the date, newest first.
    std::vector<OpRecord> recentFiled(const Uuid& profileID, DateTime since, int limit) const;
    /// A run started no earlier than 60 s before `since` moved or trashed that exact path.
    bool filedBySorvane(const std::string& path, DateTime since) const;

    // ---- Reads that tell a damaged journal from an empty one

    /// The reads of the same names, answering the same, except that a database error is
    /// thrown as `SQLiteError` instead of reading as nothing: for the command-line
    /// tool's reading commands, where "Nothing tidied yet." over a damaged journal would
    /// tell the user that their history is gone.
    class Checked {
      public:
        std::vector<Profile> profiles() const { return m_store.profilesOrThrow(); }
        std::optional<RunRecord> run(const std::string& id) const { return m_store.runOrThrow(id); }
        std::vector<RunRecord> runs(int limit, const std::optional<Uuid>& profileID = std::nullopt) const {
            return m_store.runsOrThrow(limit, profileID);
        }
        std::vector<Found> search(std::string_view query, int limit) const {
            return m_store.searchOrThrow(query, limit);
        }

      private:
        friend class Store;
        explicit Checked(const Store& store) : m_store(store) {}
        const Store& m_store;
    };
    Checked checked() const { return Checked(*this); }

    static RunRecord runRecord(const Row& row) { return sorv::runRecord(row); }
    static OpRecord opRecord(const Row& row) { return sorv::opRecord(row); }

  private:
    // The reads above, throwing `SQLiteError`; the public reads catch it.
    std::vector<Profile> profilesOrThrow() const;
    std::optional<RunRecord> runOrThrow(const std::string& id) const { return runOrThrow(*m_db, id); }
    std::vector<RunRecord> runsOrThrow(int limit, const std::optional<Uuid>& profileID) const;
    std::vector<Found> searchOrThrow(std::string_view query, int limit) const;
    std::optional<RunRecord> runOrThrow(SQLite& db, const std::string& id) const;
    /// Keeps the place reached so far in `reached` (when given) as it follows the moves.
    std::string currentLocationOrThrow(SQLite& db, const std::string& of, std::int64_t after,
                                       std::string* reached = nullptr) const;
    /// The search on one connection, of a trimmed and folded query that is not empty.
    std::vector<Found> searchOn(SQLite& db, const std::string& folded, int limit) const;
    /// Opens the reading connection; left absent when that fails.
    void openReader(const std::string& file);

    static std::string canonical(const std::string& path);
    /// Settles one abandoned run; false when the journal did not take all of it.
    bool settle(const std::string& runID, const std::string& status);
    /// Deletes the runs that `where` selects (with `params`), sparing running runs and runs
    /// a live process is undoing; gives the number removed. Throws `SQLiteError`. Runs
    /// inside a transaction the caller holds.
    int deleteSparedIn(const std::string& where, const Params& params);
    /// `deleteSparedIn` in a transaction of its own.
    int deleteSpared(const std::string& where, const Params& params);

    std::string m_folder;
    std::unique_ptr<SQLite> m_db;
    std::unique_ptr<SQLite> m_reader;
    // The searches under way, so that the destructor can let them end before the
    // connections go; `reading` gives the reading connection to one search at a time.
    struct Searches {
        std::mutex lock;
        std::condition_variable idle;
        int running = 0;
        std::atomic<bool> closing = false;
        std::mutex reading;
    };
    mutable Searches m_searches;
};

} // namespace sorv
