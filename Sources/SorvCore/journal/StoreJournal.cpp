// The journal protocol: writing a tidy, reading it back, recording an undo, and settling
// what a process that died left behind.
#include "journal/Store.h"

#include "journal/ProcessIdentity.h"
#include "model/Paths.h"
#include "model/Plan.h"
#include "platform/CaseRename.h"
#include "platform/ItemChecks.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

namespace {

constexpr const char* kTrashReplacedUnknown = "An older copy was moved to the Trash to make room, but its "
                                              "place in the Trash wasn’t recorded. Look for it "
                                              "in the Trash.";
constexpr const char* kTrashUnknown =
    "Moved to the Trash, but its place in the Trash wasn’t recorded. Look for it in the Trash.";
constexpr const char* kNotOurCopy =
    "Something Sorvane File didn’t make is where the copy was to go, so it was left there.";
constexpr const char* kUndoNeitherPlace =
    "Undo stopped part-way, and this item is in neither place. Look for it in your file manager.";

// A run's totals, counted from its rows as they are read: SQLite's own per-row work for a
// sum of cases is several times the reading of the row. What is counted:
//   moved, trashed: moves and trashes `done` or `unknown`;  copied: copies `done`;
//   failed: items (not operations, and never a folder the run could not make or empty
//           out) with an operation `failed`;
//   folders: `trashEmpty` operations `done`;  bytes: the sizes of `done` moves, trashes, copies.
struct Totals {
    std::int64_t moved = 0, trashed = 0, copied = 0, failed = 0, folders = 0, bytes = 0;
};

Totals totalsOf(SQLite& db, const std::string& runID) {
    Totals t;
    std::set<std::string, std::less<>> failedItems;
    db.forEach("SELECT kind, state, size, item FROM ops WHERE run_id=?", {runID}, [&](const RowView& row) {
        const auto kind = row.text("kind");
        const auto state = row.text("state");
        if (!kind || !state) return;
        const bool done = *state == "done";
        const bool happened = done || *state == "unknown";
        if (*kind == "move") {
            t.moved += happened;
        } else if (*kind == "trash") {
            t.trashed += happened;
        } else if (*kind == "copy") {
            t.copied += done;
        } else if (*kind == "trashEmpty") {
            t.folders += done;
        }
        if (done && (*kind == "move" || *kind == "trash" || *kind == "copy")) t.bytes += row.int64("size");
        if (*state == "failed" && *kind != "mkdir" && *kind != "trashEmpty")
            if (const auto item = row.text("item"); item && !failedItems.contains(*item))
                failedItems.emplace(*item);
    });
    t.failed = static_cast<std::int64_t>(failedItems.size());
    return t;
}

// Something is at the path, a dangling symbolic link included: a moved link whose target
// is gone has still moved.
bool there(const std::optional<std::string>& path) {
    if (!path || path->empty()) return false;
    struct stat st {};
    return ::lstat(path->c_str(), &st) == 0;
}

// A change of letter case cut off between its two renames leaves the item under a hidden
// name made from both paths (`CaseRename`); it gets a name back before the disk is read.
struct CaseRecovery {
    enum class At { nothingHidden, from, to, stillHidden } at = At::nothingHidden;
    std::string error; // for `stillHidden`: both names were taken meanwhile
};

CaseRecovery recoverCaseRename(const std::string& from, const std::string& to) {
    CaseRecovery r;
    const auto at = CaseRename::recover(from, to);
    if (!at) return r;
    if (*at == from) {
        r.at = CaseRecovery::At::from;
    } else if (*at == to) {
        r.at = CaseRecovery::At::to;
    } else {
        r.at = CaseRecovery::At::stillHidden;
        r.error =
            "Sorvane File stopped while changing the letter case of this item’s name, and both spellings are "
            "now taken, so the item is in its folder under the hidden name “" +
            path::lastComponent(*at) + "”.";
    }
    return r;
}

// A result that never reached the journal leaves the item's identity unwritten; without
// it an undo could not tell the item from another that takes its place later. What is
// there as the run is settled is what the run left (or the nearest the disk can tell).
void recordIdentity(OpUpdate& u, const std::string& at) {
    if (const auto identity = ItemChecks::identity(at)) {
        u.fileID = identity->id;
        u.fileSize = identity->size;
    }
}

std::int32_t ownPid() {
    return static_cast<std::int32_t>(::getpid());
}

// Journaling a run's operations, marking them for an undo and writing alike results put up
// to this many rows in one statement: SQLite's work to start and end a statement (its registers, the
// AUTOINCREMENT counter, the statement's bookkeeping) costs about as much as writing a row.
// Statements hold a power of two of rows, so that no more than seven texts of each are
// kept prepared.
constexpr size_t kRowsPerStatement = 64;
constexpr size_t kStatementSizes = 7; // 1, 2, 4 ... 64
static_assert(size_t{1} << (kStatementSizes - 1) == kRowsPerStatement);

// The largest power of two of rows, up to the limit, that fits in `left` (at least 1).
size_t rowsForStatement(size_t left) {
    size_t rows = kRowsPerStatement;
    while (rows > left && rows > 1)
        rows /= 2;
    return rows;
}

// The text for `rows` rows, one of the texts `make` builds for each size, made once.
template <class Make> const std::string& textFor(size_t rows, Make make) {
    static const std::array<std::string, kStatementSizes> texts = [&] {
        std::array<std::string, kStatementSizes> all;
        for (size_t i = 0; i < kStatementSizes; ++i)
            all[i] = make(size_t{1} << i);
        return all;
    }();
    return texts[static_cast<size_t>(std::countr_zero(rows))];
}

// An operation's search key: its item, source and destination, one per line, folded. Paths
// are nearly always ASCII, whose fold is plain lower case, made here in one buffer.
std::string searchKey(const NewOp& op) {
    const std::string_view dst = op.dst ? std::string_view(*op.dst) : std::string_view();
    std::string key;
    key.reserve(op.item.size() + op.src.size() + dst.size() + 2);
    key.append(op.item).append(1, '\n').append(op.src).append(1, '\n').append(dst);
    unsigned char high = 0;
    for (char& c : key) {
        high |= static_cast<unsigned char>(c);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (high < 0x80) return key;
    return TextKey::fold(std::string(op.item) + "\n" + op.src + "\n" + std::string(dst));
}

std::string repeated(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        if (i) out += ',';
        out += piece;
    }
    return out;
}

const std::string& insertText(size_t rows) {
    return textFor(rows, [](size_t n) {
        return "INSERT INTO ops (run_id, seq, item, kind, src, dst, size, rule, state, extra, added, find) "
               "VALUES " +
               repeated("(?,?,?,?,?,?,?,?,?,?,?,?)", n);
    });
}

const std::string& updateText(size_t rows) {
    return textFor(rows, [](size_t n) {
        return "UPDATE ops SET state=?, dst=COALESCE(?, dst), error=?, extra=COALESCE(?, extra), "
               "fileid=COALESCE(?, fileid), fsize=COALESCE(?, fsize) WHERE id" +
               (n == 1 ? std::string("=?") : " IN (" + repeated("?", n) + ")");
    });
}

bool sameResult(const OpUpdate& a, const OpUpdate& b) {
    return a.state == b.state && a.dst == b.dst && a.error == b.error && a.extra == b.extra &&
           a.fileID == b.fileID && a.fileSize == b.fileSize;
}

const std::string& undoingText(size_t rows) {
    return textFor(rows, [](size_t n) {
        if (n == 1) return std::string("UPDATE ops SET state=?, error=NULL WHERE id=?");
        return "UPDATE ops SET state=?, error=NULL WHERE id IN (" + repeated("?", n) + ")";
    });
}

} // namespace

std::string Store::canonical(const std::string& path) {
    return Paths::canonical(path);
}

// ---- Writing a tidy

void Store::beginRun(const std::string& id, const Plan& plan, RunTrigger trigger) {
    m_db->run("INSERT INTO runs (id, profile_id, profile_name, source, trigger, started, status, pid, owner) "
              "VALUES (?,?,?,?,?,?,?,?,?)",
              {id, plan.profileID ? Value(plan.profileID->text()) : Value(), plan.profileName, plan.source,
               raw(trigger), DateTime::now(), "running", ownPid(), ProcessIdentity::current()});
}

std::vector<std::int64_t> Store::insertOps(const std::string& runID, const std::vector<NewOp>& ops) {
    return m_db->transaction([&] {
        std::vector<std::int64_t> ids;
        ids.reserve(ops.size());
        std::vector<std::string> finds;
        Params params;
        for (size_t at = 0; at < ops.size();) {
            const size_t rows = rowsForStatement(ops.size() - at);
            finds.clear();
            finds.reserve(rows);
            params.clear();
            params.reserve(rows * 12);
            for (size_t i = at; i < at + rows; ++i) {
                const NewOp& op = ops[i];
                finds.push_back(searchKey(op));
                params.insert(params.end(),
                              {Value::of(runID), op.seq, Value::of(op.item), raw(op.kind), Value::of(op.src),
                               Value::of(op.dst), op.size, Value::of(op.rule), "planned", Value::of(op.extra),
                               op.added, Value::of(finds.back())});
            }
            // The rows of one statement take consecutive ids: each new id is one above the
            // largest the table has had, and nothing else writes between them.
            const std::int64_t last = m_db->run(insertText(rows), params);
            for (size_t i = 0; i < rows; ++i)
                ids.push_back(last - static_cast<std::int64_t>(rows - 1 - i));
            at += rows;
        }
        return ids;
    });
}

void Store::setSkipped(const std::string& runID, int count) {
    try {
        m_db->run("UPDATE runs SET skipped=? WHERE id=?", {count, runID});
    } catch (const SQLiteError&) {
    }
}

void Store::update(const std::vector<OpUpdate>& updates) {
    if (updates.empty()) return;
    m_db->transaction([&] {
        Params params;
        for (size_t at = 0; at < updates.size();) {
            // Neighbours with the same result (an undo's "undone", a run of skipped
            // operations) are written by one statement; each result is still applied after
            // the ones before it, and one applied twice gives the same row.
            size_t same = 1;
            while (same < kRowsPerStatement && at + same < updates.size() &&
                   sameResult(updates[at], updates[at + same]))
                ++same;
            const size_t rows = rowsForStatement(same);
            const OpUpdate& u = updates[at];
            params.assign({raw(u.state), Value::of(u.dst), Value::of(u.error), Value::of(u.extra),
                           Value::of(u.fileID), u.fileSize});
            for (size_t i = at; i < at + rows; ++i)
                params.emplace_back(updates[i].id);
            m_db->run(updateText(rows), params);
            at += rows;
        }
    });
}

bool Store::reconcile(const std::string& runID) {
    // Only the rows still planned are read: after a whole run there are usually none, and
    // reading back every row of a large run would cost more than the run's own updates.
    std::vector<OpRecord> open;
    try {
        for (const auto& r :
             m_db->query("SELECT * FROM ops WHERE run_id=? AND state='planned' ORDER BY seq, id", {runID}))
            open.push_back(opRecord(r));
    } catch (const SQLiteError&) {
        return false;
    }
    std::vector<OpUpdate> decisions;
    std::optional<std::optional<RunRecord>> record; // read when a copy needs it
    for (const auto& op : open) {
        OpUpdate u;
        u.id = op.id;
        CaseRecovery hidden;
        if (op.kind == OpKind::move && op.dst && !op.dst->empty())
            hidden = recoverCaseRename(op.src, *op.dst);
        const bool srcThere = there(op.src);
        const bool dstThere = there(op.dst);
        switch (op.kind) {
        case OpKind::mkdir:
            u.state = srcThere ? OpState::done : OpState::skipped;
            break;
        case OpKind::move:
            switch (hidden.at) {
            case CaseRecovery::At::from:
                u.state = OpState::skipped;
                break;
            case CaseRecovery::At::to:
                u.state = OpState::done;
                break; // its old name was taken meanwhile
            case CaseRecovery::At::stillHidden:
                u.state = OpState::unknown;
                u.error = hidden.error;
                break;
            case CaseRecovery::At::nothingHidden:
                u.state = dstThere && !srcThere ? OpState::done : OpState::skipped;
                break;
            }
            if (u.state == OpState::done) recordIdentity(u, *op.dst);
            break;
        case OpKind::copy:
        case OpKind::zip:
            // An undo sends a finished copy to the Trash, so only the item this run made
            // may count: one that came into being while the run was alive and, for a copy
            // whose original is still there, holds the same content. Anything else at the
            // target (the user's own file, there before the copy was reached) is left.
            if (!dstThere) {
                u.state = OpState::skipped;
                break;
            }
            if (!record) record = run(runID);
            if (*record && ItemChecks::changedBetween(*op.dst, (*record)->started, DateTime::now()) &&
                (op.kind == OpKind::zip || !srcThere || ItemChecks::sameContent(op.src, *op.dst))) {
                u.state = OpState::done;
                recordIdentity(u, *op.dst);
            } else {
                u.state = OpState::skipped;
                u.error = kNotOurCopy;
            }
            break;
        case OpKind::trash:
            if (op.extra == "replaced") {
                if (srcThere && there(op.item)) {
                    u.state = OpState::skipped;
                } else {
                    u.state = OpState::unknown;
                    u.error = kTrashReplacedUnknown;
                }
                break;
            }
            [[fallthrough]];
        case OpKind::trashEmpty:
            if (srcThere) {
                u.state = OpState::skipped;
            } else {
                u.state = OpState::unknown;
                u.error = kTrashUnknown;
            }
            break;
        case OpKind::tag:
            u.state = OpState::done;
            break;
        }
        decisions.push_back(std::move(u));
    }
    try {
        update(decisions);
    } catch (const SQLiteError&) {
        return false;
    }
    return true;
}

void Store::finishRun(const std::string& runID, RunStatus status) {
    const Totals t = totalsOf(*m_db, runID);
    m_db->run(
        "UPDATE runs SET finished=?, status=?, moved=?, trashed=?, copied=?, failed=?, folders_removed=?, "
        "bytes=? WHERE id=?",
        {DateTime::now(), raw(status), t.moved, t.trashed, t.copied, t.failed, t.folders, t.bytes, runID});
}

int Store::deleteSpared(const std::string& where, const Params& params) {
    // An undo whose owner still runs may still be writing results, and without its
    // operations nothing would tell where the items are after a crash; one whose owner is
    // gone (its own process counting as alive here) writes nothing any more. Checking the
    // owners and deleting are one transaction, so no undo can begin in between.
    return m_db->transaction([&] { return deleteSparedIn(where, params); });
}

int Store::deleteSparedIn(const std::string& where, const Params& params) {
    int removed = 0;
    for (const Row& row :
         m_db->query("SELECT id, owner FROM runs WHERE " + where + " AND status='undoing'", params)) {
        const auto owner = row.string("owner");
        if (owner && (*owner == ProcessIdentity::current() || ProcessIdentity::isAlive(*owner))) continue;
        m_db->run("DELETE FROM runs WHERE id=? AND status='undoing'", {*row.string("id")});
        removed += static_cast<int>(m_db->query("SELECT changes() AS n")[0].int64("n"));
    }
    m_db->run("DELETE FROM runs WHERE " + where + " AND status NOT IN ('running','undoing')", params);
    removed += static_cast<int>(m_db->query("SELECT changes() AS n")[0].int64("n"));
    return removed;
}

void Store::deleteRun(const std::string& runID) {
    try {
        (void)deleteSpared("id=?", {runID});
    } catch (const SQLiteError&) {
    }
}

// ---- Reading

std::optional<RunRecord> Store::run(const std::string& id) const {
    try {
        return runOrThrow(id);
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

std::optional<RunRecord> Store::runOrThrow(SQLite& db, const std::string& id) const {
    auto rows = db.query("SELECT * FROM runs WHERE id=?", {id});
    if (rows.empty()) return std::nullopt;
    return runRecord(rows[0]);
}

std::vector<RunRecord> Store::runs(int limit, const std::optional<Uuid>& profileID) const {
    try {
        return runsOrThrow(limit, profileID);
    } catch (const SQLiteError&) {
        return {};
    }
}

std::vector<RunRecord> Store::runsOrThrow(int limit, const std::optional<Uuid>& profileID) const {
    auto rows = profileID ? m_db->query("SELECT * FROM runs WHERE profile_id=? ORDER BY started DESC LIMIT ?",
                                        {profileID->text(), limit})
                          : m_db->query("SELECT * FROM runs ORDER BY started DESC LIMIT ?", {limit});
    std::vector<RunRecord> out;
    for (const auto& r : rows)
        out.push_back(runRecord(r));
    return out;
}

std::vector<OpRecord> Store::ops(const std::string& runID) const {
    std::vector<OpRecord> out;
    try {
        // Read in place: a run may hold tens of thousands of operations.
        m_db->forEach("SELECT * FROM ops WHERE run_id=? ORDER BY seq, id", {runID},
                      [&](const RowView& r) { out.push_back(sorv::opRecord(r)); });
    } catch (const SQLiteError&) {
        out.clear(); // a failed read gives nothing rather than part of the run
    }
    return out;
}

std::set<std::int64_t> Store::undoneOpIDs(const std::string& runID) const {
    std::set<std::int64_t> out;
    try {
        m_db->forEach("SELECT id FROM ops WHERE run_id=? AND state='undone'", {runID},
                      [&](const RowView& r) { out.insert(r.int64("id")); });
    } catch (const SQLiteError&) {
        out.clear();
    }
    return out;
}

std::string Store::currentLocation(const std::string& of, std::int64_t after) const {
    // On a database error the answer is the place reached so far.
    std::string reached;
    try {
        return currentLocationOrThrow(*m_db, of, after, &reached);
    } catch (const SQLiteError&) {
        return reached;
    }
}

std::string Store::currentLocationOrThrow(SQLite& db, const std::string& of, std::int64_t after,
                                          std::string* reached) const {
    std::string local;
    std::string& current = reached ? *reached : local;
    current = canonical(of);
    std::int64_t id = after;
    for (int step = 0; step < 50; ++step) {
        // Asked for every item an undo puts back: the one row is read where SQLite holds it.
        bool found = false;
        std::optional<std::string> dst;
        db.forEach("SELECT id, dst FROM ops WHERE src=? AND id>? AND kind IN ('move','trash','trashEmpty') "
                   "AND state IN ('done','unknown') ORDER BY id LIMIT 1",
                   {Value::of(current), id}, [&](const RowView& row) {
                       found = true;
                       dst = row.string("dst");
                       id = row.int64("id");
                   });
        if (!found || !dst || dst->empty()) return current;
        current = std::move(*dst);
    }
    return current;
}

std::vector<std::string>
Store::currentLocations(const std::vector<std::pair<std::string, std::int64_t>>& asked) const {
    std::vector<std::string> out;
    out.reserve(asked.size());
    auto all = [&] {
        for (const auto& [of, after] : asked)
            out.push_back(currentLocation(of, after));
    };
    try {
        m_db->reading(all);
    } catch (const SQLiteError&) {
        // The transaction could not begin or end: each is asked on its own.
        out.clear();
        all();
    }
    return out;
}

// ---- Recording an undo

void Store::beginUndo(const std::string& runID, const std::vector<std::int64_t>& opIDs) {
    m_db->transaction([&] {
        Params params;
        for (size_t at = 0; at < opIDs.size();) {
            const size_t rows = rowsForStatement(opIDs.size() - at);
            params.assign({"undoing"});
            params.insert(params.end(), opIDs.begin() + static_cast<std::ptrdiff_t>(at),
                          opIDs.begin() + static_cast<std::ptrdiff_t>(at + rows));
            m_db->run(undoingText(rows), params);
            at += rows;
        }
        m_db->run("UPDATE runs SET status=?, pid=?, owner=? WHERE id=?",
                  {"undoing", ownPid(), ProcessIdentity::current(), runID});
    });
}

bool Store::settleUndoStatus(const std::string& runID) {
    try {
        // Counted in the database: the run may hold tens of thousands of operations.
        const auto rows =
            m_db->query("SELECT EXISTS (SELECT 1 FROM ops WHERE run_id=? AND kind<>'mkdir' AND state IN "
                        "('done','undoFailed','unknown','undoing')) AS remaining",
                        {runID});
        const bool remaining = !rows.empty() && rows[0].int64("remaining") != 0;
        m_db->run("UPDATE runs SET status=? WHERE id=?", {remaining ? "partlyUndone" : "undone", runID});
    } catch (const SQLiteError&) {
        return false;
    }
    return true;
}

bool Store::reconcileUndo(const std::string& runID) {
    std::vector<OpUpdate> decisions;
    std::vector<OpRecord> all;
    try {
        m_db->forEach("SELECT * FROM ops WHERE run_id=? ORDER BY seq, id", {runID},
                      [&](const RowView& r) { all.push_back(sorv::opRecord(r)); });
    } catch (const SQLiteError&) {
        return false; // nothing can be judged, and the run's status must not be either
    }
    for (const auto& op : all) {
        if (op.state != OpState::undoing) continue;
        OpUpdate u;
        u.id = op.id;
        // An undo puts an item back from where it is now to its source (`Undoer::putBack`).
        CaseRecovery hidden;
        if (op.kind == OpKind::move && op.dst && !op.dst->empty())
            hidden = recoverCaseRename(currentLocation(*op.dst, op.id), op.src);
        else if ((op.kind == OpKind::trash || op.kind == OpKind::trashEmpty) && op.dst && !op.dst->empty())
            hidden = recoverCaseRename(*op.dst, op.src);
        switch (op.kind) {
        case OpKind::mkdir:
            u.state = there(op.src) ? OpState::done : OpState::undone;
            break;
        case OpKind::copy:
        case OpKind::zip:
            u.state = there(op.dst) ? OpState::done : OpState::undone;
            break;
        case OpKind::tag:
            u.state = OpState::done;
            break;
        case OpKind::move:
            if (op.dst && there(currentLocation(*op.dst, op.id)))
                u.state = OpState::done;
            else if (there(op.src))
                u.state = OpState::undone;
            else
                u.state = OpState::unknown;
            break;
        case OpKind::trash:
        case OpKind::trashEmpty:
            if (there(op.dst))
                u.state = OpState::done;
            else if (there(op.src))
                u.state = OpState::undone;
            else
                u.state = OpState::unknown;
            break;
        }
        switch (hidden.at) {
        case CaseRecovery::At::nothingHidden:
            break;
        case CaseRecovery::At::from:
            u.state = OpState::done;
            break; // where the undo found it: undo again
        case CaseRecovery::At::to:
            u.state = OpState::undone;
            break;
        case CaseRecovery::At::stillHidden:
            u.state = OpState::unknown;
            break;
        }
        if (u.state == OpState::unknown)
            u.error = hidden.at == CaseRecovery::At::stillHidden ? hidden.error : kUndoNeitherPlace;
        decisions.push_back(std::move(u));
    }
    try {
        update(decisions);
    } catch (const SQLiteError&) {
        // Settling the status now would label the run by operations still marked
        // `undoing`, and no later start would look at the disk for them again.
        return false;
    }
    return settleUndoStatus(runID);
}

// ---- Settling what other processes left

bool Store::settle(const std::string& runID, const std::string& status) {
    if (status == "undoing") return reconcileUndo(runID);
    // A run finished over operations still planned would never be looked at again, and
    // the moves among them could not be undone: it stays running until the decisions fit.
    if (!reconcile(runID)) return false;
    try {
        finishRun(runID, RunStatus::interrupted);
    } catch (const SQLiteError&) {
        return false;
    }
    return true;
}

int Store::reconcileInterrupted() {
    return static_cast<int>(settleInterrupted().size());
}

std::vector<std::string> Store::settleInterrupted() {
    std::vector<Row> rows;
    std::vector<std::string> settled;
    try {
        rows = m_db->query("SELECT id, pid, owner, status FROM runs WHERE status IN ('running','undoing')");
    } catch (const SQLiteError&) {
        return settled;
    }
    for (const auto& row : rows) {
        auto id = row.string("id");
        if (!id) continue;
        bool gone;
        if (auto owner = row.string("owner")) {
            // This process has not carried anything out yet: the engine settles once, at
            // its start.
            gone = *owner == ProcessIdentity::current() || !ProcessIdentity::isAlive(*owner);
        } else {
            // Rows written before owners were recorded have only a process id. One that
            // cannot be a process id names no process.
            gone = true;
            if (row.isInteger("pid")) {
                std::int64_t pid = row.int64("pid");
                if (pid > 0 && pid <= INT32_MAX && pid != ownPid() && ::kill(static_cast<pid_t>(pid), 0) == 0)
                    gone = false;
            }
        }
        if (!gone) continue;
        if (settle(*id, row.string("status").value_or(""))) settled.push_back(*id);
    }
    return settled;
}

void Store::recoverIfAbandoned(const std::string& runID) {
    std::vector<Row> rows;
    try {
        rows = m_db->query("SELECT status, owner FROM runs WHERE id=?", {runID});
    } catch (const SQLiteError&) {
        return;
    }
    if (rows.empty()) return;
    auto owner = rows[0].string("owner");
    if (!owner || *owner == ProcessIdentity::current() || ProcessIdentity::isAlive(*owner)) return;
    auto status = rows[0].string("status").value_or("");
    if (status == "undoing" || status == "running") (void)settle(runID, status);
}

bool Store::isBeingUndoneElsewhere(const std::string& runID) const {
    try {
        auto rows = m_db->query("SELECT status, owner FROM runs WHERE id=?", {runID});
        if (rows.empty()) return false;
        auto owner = rows[0].string("owner");
        return rows[0].string("status") == "undoing" && owner && *owner != ProcessIdentity::current() &&
               ProcessIdentity::isAlive(*owner);
    } catch (const SQLiteError&) {
        return false;
    }
}

} // namespace sorv
