// What the journal database hands back: rows of runs and operations (any column may hold
// any type, as SQLite allows), and the settings values other programs or versions wrote.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "automation/UpdateInfo.h"
#include "journal/JournalRecords.h"
#include "journal/Learner.h"
#include "journal/SQLite.h"
#include "journal/Store.h"
#include "model/Profile.h"
#include "values/Json.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace sorv::fuzz {

namespace {

// Takes values from the front of the input; an exhausted input gives zeros and empty texts.
class Reader {
  public:
    // Keeps only a view of the input, so the bytes must outlive the reader.
    explicit Reader(std::string_view input) : m_rest(input) {}
    bool empty() const { return m_rest.empty(); }
    std::uint8_t byte() {
        if (m_rest.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(m_rest[0]);
        m_rest.remove_prefix(1);
        return b;
    }
    // Copies through a zeroed buffer, so a short rest is padded with zero bytes and alignment does
    // not matter. With three bytes left, a 64-bit number takes those three and five zeros, and the
    // reader is then empty.
    template <class T> T number() {
        T v{};
        char raw[sizeof(T)] = {};
        const size_t n = std::min(sizeof(T), m_rest.size());
        std::memcpy(raw, m_rest.data(), n);
        m_rest.remove_prefix(n);
        std::memcpy(&v, raw, sizeof(T));
        return v;
    }
    // One length byte, then that many bytes or whatever is left: a length of 200 with five bytes
    // remaining gives a text of five. A text is therefore at most 255 bytes long and may hold NULs
    // or invalid UTF-8.
    std::string text() {
        const size_t wanted = byte(); // before the size below, which it shortens
        const size_t n = std::min(wanted, m_rest.size());
        std::string t(m_rest.substr(0, n));
        m_rest.remove_prefix(n);
        return t;
    }

  private:
    std::string_view m_rest;
};

// Texts the columns are likely to hold, so the enumerations and paths meet.
constexpr std::string_view kWords[] = {
    "running",
    "done",
    "stopped",
    "failed",
    "interrupted",
    "undone",
    "partlyUndone",
    "undoing",
    "mkdir",
    "move",
    "copy",
    "trash",
    "trashEmpty",
    "tag",
    "zip",
    "planned",
    "skipped",
    "undoFailed",
    "unknown",
    "manual",
    "watch",
    "schedule",
    "cli",
    "/home/u/a.pdf",
    "/home/u/PDFs/a.pdf",
    "RUN-1",
    "notrash",
    "cross:/home/u/.local/share/Trash/files/a.pdf",
    "[\"Red\"]",
    "1:2:3",
};

// One selector byte picks the type and the following bytes fill it. Case 2 yields small integers
// from -8 to 247, which are far likelier to hit counts and ids than the full 64-bit range of case
// 1. An exhausted reader gives selector 0, so the columns left over become NULL.
Value value(Reader& in) {
    switch (in.byte() % 7) {
    case 0:
        return Value();
    case 1:
        return Value(static_cast<long long>(in.number<std::int64_t>()));
    case 2:
        return Value(static_cast<long long>(in.byte()) - 8);
    case 3:
        return Value(in.number<double>());
    case 4:
        return Value(std::string(kWords[in.byte() % std::size(kWords)]));
    case 5:
        return Value(in.text());
    default: {
        const std::string t = in.text();
        return Value(Bytes(t.begin(), t.end()));
    }
    }
}

// These names go into the SQL text as they stand, both as aliases in selectOf and as the column
// list of the insert in fill, so they must match the columns of the runs table.
constexpr const char* kRunColumns[] = {
    "id",    "profile_id", "profile_name", "source",  "trigger", "started", "finished",        "status",
    "moved", "trashed",    "copied",       "skipped", "failed",  "bytes",   "folders_removed", "note"};
// The same holds here for the ops table. When columns change, differingField needs the matching
// line too.
constexpr const char* kOpColumns[] = {"id",   "run_id", "seq",   "item",  "kind",  "src",    "dst",  "size",
                                      "rule", "state",  "error", "extra", "added", "fileid", "fsize"};

void checkRun(const RunRecord& run) {
    (void)run.summary();
    (void)std::hash<RunRecord>{}(run);
    // Any integer can be stored as a count, so a negative total is accepted only when at least one
    // of the three counts is itself negative.
    check(run.touched() >= 0 || run.moved < 0 || run.trashed < 0 || run.copied < 0,
          "counts that are not negative sum to a negative number");
    (void)run.canUndo();
}

// Serves only the failure message: it lists the fields that differ, separated by commas and under
// their column names. A field of OpRecord without a line here would still fail the comparison but
// would not be named.
std::string differingField(const OpRecord& a, const OpRecord& b) {
    std::string out;
    auto note = [&](bool same, const char* name) {
        if (!same) out += std::string(out.empty() ? "" : ", ") + name;
    };
    note(a.id == b.id, "id");
    note(a.runID == b.runID, "run_id");
    note(a.seq == b.seq, "seq");
    note(a.item == b.item, "item");
    note(a.kind == b.kind, "kind");
    note(a.src == b.src, "src");
    note(a.dst == b.dst, "dst");
    note(a.size == b.size, "size");
    note(a.rule == b.rule, "rule");
    note(a.state == b.state, "state");
    note(a.error == b.error, "error");
    note(a.extra == b.extra, "extra");
    note(a.added == b.added, "added");
    note(a.fileID == b.fileID, "fileid");
    note(a.fileSize == b.fileSize, "fsize");
    return out;
}

// Builds a SELECT without a table, so it gives exactly one row made of the bound parameters. For
// the two columns id and run_id with a duplicate, the text is "SELECT ?1 AS id, ?2 AS run_id, ?3
// AS run_id". The caller must then bind one value more than count.
std::string selectOf(const char* const* columns, size_t count, bool duplicate) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < count; ++i)
        sql += (i ? ", ?" : "?") + std::to_string(i + 1) + " AS " + columns[i];
    // A later column of the same name replaces an earlier one in both kinds of row.
    if (duplicate) sql += ", ?" + std::to_string(count + 1) + " AS " + columns[count / 2];
    return sql;
}

// Opens one store per name and keeps it for the whole process, since creating a database for every
// input would be slow. Rows therefore survive from call to call, and each entry has to clear the
// tables before it writes.
Store& scratchStore(std::string_view name) {
    static std::map<std::string, std::unique_ptr<Store>, std::less<>> stores;
    auto it = stores.find(name);
    if (it == stores.end()) {
        auto store = std::make_unique<Store>(scratchFolder(name) + "/data");
        // A scratch database: losing it to a crash costs nothing, and every input writes.
        store->db().exec("PRAGMA synchronous=OFF;");
        it = stores.emplace(std::string(name), std::move(store)).first;
    }
    return *it->second;
}

void fill(Store& store, Reader& in) {
    SQLite& db = store.db();
    // Without this, rows of an earlier input would remain and a finding could not be replayed from
    // its own input alone.
    db.exec("DELETE FROM ops; DELETE FROM runs; DELETE FROM settings; DELETE FROM profiles;");
    // At most four rows, which bounds the work per input. The lowest bit of a row's first byte
    // picks the table, and an input that ends inside a row leaves its remaining columns NULL.
    for (int row = 0; row < 4 && !in.empty(); ++row) {
        const bool run = in.byte() & 1;
        const char* const* columns = run ? kRunColumns : kOpColumns;
        const size_t count = run ? std::size(kRunColumns) : std::size(kOpColumns);
        std::string sql = std::string("INSERT INTO ") + (run ? "runs" : "ops") + " (";
        std::string marks;
        Params params;
        for (size_t i = 0; i < count; ++i) {
            sql += (i ? ", " : "") + std::string(columns[i]);
            marks += i ? ", ?" : "?";
            params.push_back(value(in));
        }
        // A refused row is dropped but its bytes stay consumed, so the next row starts right after
        // them.
        try {
            db.run(sql + ") VALUES (" + marks + ")", params);
        } catch (const SQLiteError&) {
            // A row the schema refuses (a NULL in a NOT NULL column) is no journal row.
        }
    }
}

} // namespace

// The input is used in a fixed order: one byte for the duplicate flag, the values of one run row,
// the values of one operation row, and the rest as rows for the scratch journal. Changing this
// order changes what every kept input means.
void journalRows(std::string_view input) {
    Reader in(input);
    const bool duplicate = in.byte() & 1;

    // One row as both kinds of row the store reads: copied, and read in place.
    static SQLite memory(":memory:");
    // Both kinds are read from the same input, the run first. Only the operation is also read in
    // place and compared with its copy.
    for (const bool run : {true, false}) {
        const char* const* columns = run ? kRunColumns : kOpColumns;
        const size_t count = run ? std::size(kRunColumns) : std::size(kOpColumns);
        Params params;
        // The extra value belongs to the repeated column that selectOf appends.
        for (size_t i = 0; i < count + (duplicate ? 1 : 0); ++i)
            params.push_back(value(in));
        const std::string sql = selectOf(columns, count, duplicate);
        const auto rows = memory.query(sql, params);
        check(rows.size() == 1, "a one-row query gives another number of rows");
        if (run) {
            checkRun(runRecord(rows[0]));
            continue;
        }
        const OpRecord copied = opRecord(rows[0]);
        std::optional<OpRecord> inPlace;
        memory.forEach(sql, params, [&](const RowView& row) { inPlace = opRecord(row); });
        if (inPlace != copied)
            fail("an operation read in place differs from the copied row in " +
                 differingField(*inPlace, copied));
        (void)std::hash<OpRecord>{}(copied);
    }

    // Rows in a journal, read through the store's own queries.
    Store& store = scratchStore("journal");
    fill(store, in);
    // The ids come from the stored rows, so operations are found only when a run_id happens to
    // match. Small integers and the words in kWords make that likelier.
    for (const auto& run : store.runs(10)) {
        checkRun(run);
        (void)store.ops(run.id);
        (void)store.undoneOpIDs(run.id);
        (void)store.isBeingUndoneElsewhere(run.id);
    }
    // The fixed path used below is also in kWords, so rows filled from that list can really answer
    // these queries.
    for (const auto& found : store.search("a", 10))
        (void)store.currentLocation(found.op.src, found.op.id);
    (void)store.currentLocation("/home/u/a.pdf", 0);
    (void)store.summary(DateTime::fromUnix(0));
    (void)store.cantMove();
    (void)store.wasPutBack("/home/u/a.pdf");
    (void)store.filedBySorvane("/home/u/a.pdf", DateTime::fromUnix(0));
}

void settings(std::string_view input) {
    // key selector, then the stored JSON text as written by another program or version.
    static const std::string kKeys[] = {"ignoreList",   "historyDays",    "lessons",     "ruleSuggestions",
                                        "learnEnabled", "learnDismissed", "learnCounts", "learnExamples",
                                        "learnSeenOps", "learnSeen.",     "updateFound", "profile row"};
    if (input.empty()) return;
    // The byte is made unsigned first, because a negative char would give a wrong index. The
    // letter 'A', for example, is 65, and 65 % 12 = 5 selects "learnDismissed".
    const std::string& key = kKeys[static_cast<std::uint8_t>(input[0]) % std::size(kKeys)];
    const std::string text(input.substr(1));

    Store& store = scratchStore("settings");
    SQLite& db = store.db();
    db.exec("DELETE FROM ops; DELETE FROM runs; DELETE FROM settings; DELETE FROM profiles;");
    Profile setup;
    // A fixed id keeps the key built by Learner::seenKey the same for every input, and it is also
    // the id of the setup handed to the learner below.
    setup.id = *Uuid::parse("0A6E0C2F-3B5A-4D1E-9C7F-2B8D1E4F6A90");
    setup.name = "Downloads";
    setup.sourcePath = scratchFolder("settings");
    // "learnSeen." is only a marker that is swapped for the key of this setup, and "profile row"
    // is no settings key at all but sends the text to the profiles table.
    const std::string stored = key == "learnSeen." ? Learner::seenKey(setup.id) : key;
    try {
        if (key == "profile row")
            db.run("INSERT INTO profiles (id, position, json) VALUES (?, 0, ?)", {setup.id, text});
        else
            db.run("INSERT INTO settings (key, json) VALUES (?, ?)", {stored, text});
    } catch (const SQLiteError&) {
        return;
    }

    (void)store.ignoreList().ignores("/home/u/Downloads/a.pdf");
    (void)store.deleteRuns(store.historyDays());
    (void)store.setting<UpdateInfo>("updateFound");
    for (const auto& p : store.profiles())
        for (const auto& rule : p.rules)
            exerciseRule(rule);
    // Created only after the row is in place, so whatever it reads from the store, early or late,
    // comes from this input.
    Learner learner(store);
    (void)learner.enabled();
    (void)learner.lessons();
    (void)learner.suggestions();
    // A fixed moment shared by both calls, so a replay does not depend on the day it runs.
    const DateTime now = DateTime::fromUnix(1772703660);
    learner.checkMovedOut(setup, now);
    learner.observe(setup, now);
}

} // namespace sorv::fuzz
