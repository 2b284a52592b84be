// Questions about the past: history search, totals, items to leave alone, and retention.
#include "journal/Store.h"

#include "values/TextKey.h"

#include <unordered_map>

namespace sorv {

namespace {

constexpr const char* kSearch =
    "SELECT ops.*, runs.id AS rid FROM ops JOIN runs ON runs.id = ops.run_id\n"
    "WHERE ops.kind IN ('move','trash','copy') AND ops.state IN ('done','unknown','undone')\n"
    R"(  AND ops.find LIKE ? ESCAPE '\')"
    "\n"
    "ORDER BY ops.id DESC LIMIT ?";

// The same for the operations the substring index does not hold yet (those after its
// newest row), and for those it holds, their candidates taken newest first from it; the key
// itself still decides. Both together give the hits of `kSearch` in its order, since the
// index holds every operation up to its newest row.
constexpr const char* kUnindexedSearch =
    "SELECT ops.*, runs.id AS rid FROM ops JOIN runs ON runs.id = ops.run_id\n"
    "WHERE ops.id > ? AND ops.kind IN ('move','trash','copy') AND ops.state IN ('done','unknown','undone')\n"
    R"(  AND ops.find LIKE ? ESCAPE '\')"
    "\n"
    "ORDER BY ops.id DESC LIMIT ?";
constexpr const char* kIndexedSearch =
    "SELECT ops.*, runs.id AS rid FROM ops_find CROSS JOIN ops ON ops.id = ops_find.rowid\n"
    "JOIN runs ON runs.id = ops.run_id\n"
    "WHERE ops_find MATCH ? AND ops_find.rowid <= ? AND ops.kind IN ('move','trash','copy')\n"
    "  AND ops.state IN ('done','unknown','undone')\n"
    R"(  AND ops.find LIKE ? ESCAPE '\')"
    "\n"
    "ORDER BY ops_find.rowid DESC LIMIT ?";
constexpr const char* kNewestIndexed = "SELECT rowid AS id FROM ops_find ORDER BY rowid DESC LIMIT 1";
// What the index holds of a key: the key without its first line (the item) when the item
// is also the source, whose line holds the same text. A query without a line feed lies
// within one line of a key, so the index still holds every key that holds the query.
// Operations are indexed in the order of their ids, which are never used again.
constexpr const char* kIndexMore =
    "INSERT INTO ops_find (rowid, find) SELECT id, CASE WHEN item = src\n"
    "  THEN substr(COALESCE(find, ''), instr(COALESCE(find, ''), char(10)) + 1) ELSE COALESCE(find, '') END\n"
    "FROM ops WHERE id > ? ORDER BY id LIMIT ?";
// How many operations one search adds to the index at most: about a second of work, so
// that a search right after a large tidy, or the first one on an older journal, stays short.
constexpr std::int64_t kIndexedPerSearch = 20000;

// The index's newest operation id (0 when it holds none).
std::int64_t newestIndexed(SQLite& db) {
    const auto rows = db.query(kNewestIndexed);
    return rows.empty() ? 0 : rows[0].int64("id");
}

// Queries the index serves: at least three characters (its pieces are three long) and no
// line feed.
bool indexServes(const std::string& folded) {
    size_t characters = 0;
    for (const char c : folded) {
        if (c == '\n') return false;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    return characters >= 3;
}

// The query as one phrase of the index: every character literal, quotes doubled.
std::string phrase(const std::string& folded) {
    std::string out = "\"";
    for (const char c : folded) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string likePattern(const std::string& folded) {
    std::string out = "%";
    for (char c : folded) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out + "%";
}

std::string_view trimSpacesAndTabs(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

} // namespace

std::vector<Store::Found> Store::search(std::string_view query, int limit) const {
    try {
        return searchOrThrow(query, limit);
    } catch (const SQLiteError&) {
        return {};
    }
}

std::vector<Store::Found> Store::searchOrThrow(std::string_view query, int limit) const {
    const std::string folded = TextKey::fold(trimSpacesAndTabs(query));
    if (folded.empty()) return {};
    {
        std::lock_guard lock(m_searches.lock);
        if (m_searches.closing) return {};
        ++m_searches.running;
    }
    struct Leaving {
        Store::Searches& searches;
        ~Leaving() {
            std::lock_guard lock(searches.lock);
            --searches.running;
            searches.idle.notify_all();
        }
    } leaving{m_searches};

    if (indexServes(folded)) indexSearchKeys(kIndexedPerSearch);
    if (!m_reader) return searchOn(*m_db, folded, limit);
    std::lock_guard reading(m_searches.reading);
    try {
        return searchOn(*m_reader, folded, limit);
    } catch (const SQLiteError&) {
        if (m_searches.closing) throw;
    }
    // The reading connection failed where the journal's own may not (its view of the log
    // could not be read, say): this search asks that one.
    return searchOn(*m_db, folded, limit);
}

std::vector<Store::Found> Store::searchOn(SQLite& db, const std::string& folded, int limit) const {
    std::vector<Row> rows;
    if (!indexServes(folded)) {
        rows = db.query(kSearch, {likePattern(folded), limit});
    } else {
        const std::string pattern = likePattern(folded);
        rows = db.reading([&] {
            const std::int64_t indexed = newestIndexed(db);
            std::vector<Row> found = db.query(kUnindexedSearch, {indexed, pattern, limit});
            if (static_cast<int>(found.size()) < limit)
                for (auto& row : db.query(kIndexedSearch, {phrase(folded), indexed, pattern,
                                                           limit - static_cast<int>(found.size())}))
                    found.push_back(std::move(row));
            return found;
        });
    }
    std::vector<Found> hits;
    std::unordered_map<std::string, std::optional<RunRecord>> runsSeen;
    for (const auto& row : rows) {
        OpRecord op = opRecord(row);
        auto rid = row.string("rid");
        if (!rid) continue;
        auto it = runsSeen.find(*rid);
        if (it == runsSeen.end()) it = runsSeen.emplace(*rid, runOrThrow(db, *rid)).first;
        if (!it->second) continue;
        std::string nowAt = op.state == OpState::undone || op.kind == OpKind::copy
                                ? op.src
                                : currentLocationOrThrow(db, op.dst.value_or(op.src), op.id);
        hits.push_back(Found{std::move(op), *it->second, std::move(nowAt)});
    }
    return hits;
}

void Store::indexSearchKeys(std::int64_t most) const {
    try {
        // Only when no other program is writing, nor another thread of this one: a search
        // must not wait on a tidy. What is left out is searched without the index meanwhile.
        (void)m_db->transactionIfFree([&] { m_db->run(kIndexMore, {newestIndexed(*m_db), most}); });
    } catch (const SQLiteError&) {
        // A read-only or full disk: searches go on without the index.
    }
}

int Store::deleteRuns(int olderThan) {
    const DateTime cutoff = DateTime::now().adding(-static_cast<double>(olderThan) * 86400.0);
    try {
        return deleteSpared("started<?", {cutoff});
    } catch (const SQLiteError&) {
        return 0;
    }
}

int Store::pruneRuns(int olderThan) {
    const DateTime cutoff = DateTime::now().adding(-static_cast<double>(olderThan) * 86400.0);
    try {
        // Through the index on `started`: with nothing old enough, the write lock is never asked for.
        if (m_db->query("SELECT 1 AS x FROM runs WHERE started<? AND status!='running' LIMIT 1", {cutoff})
                .empty())
            return 0;
        int removed = 0;
        (void)m_db->transactionIfFree([&] { removed = deleteSparedIn("started<?", {cutoff}); });
        return removed;
    } catch (const SQLiteError&) {
        return 0;
    }
}

Store::Summary Store::summary(DateTime since) const {
    Summary s;
    try {
        auto rows = m_db->query(
            "SELECT COUNT(*) AS n, COALESCE(SUM(moved + trashed + copied), 0) AS items FROM runs\n"
            "WHERE started >= ? AND status NOT IN ('running','undone')",
            {since});
        if (!rows.empty()) {
            s.runs = rows[0].int64("n");
            s.items = rows[0].int64("items");
        }
    } catch (const SQLiteError&) {
        s.runs = 0;
        s.items = 0;
    }
    try {
        auto rows =
            m_db->query("SELECT COALESCE(SUM(o.size), 0) AS b FROM ops o JOIN runs r ON r.id = o.run_id\n"
                        "WHERE r.started >= ? AND o.kind IN ('trash') AND o.state = 'done'",
                        {since});
        if (!rows.empty()) s.trashedBytes = rows[0].int64("b");
    } catch (const SQLiteError&) {
    }
    return s;
}

std::set<std::string> Store::cantMove() const {
    std::set<std::string> items;
    try {
        for (const auto& row :
             m_db->query("SELECT DISTINCT item FROM ops WHERE kind='move' AND state='failed' AND extra=?",
                         {"notrash"}))
            if (auto item = row.string("item")) items.insert(*item);
    } catch (const SQLiteError&) {
        items.clear();
    }
    return items;
}

bool Store::wasPutBack(const std::string& path) const {
    try {
        auto rows = m_db->query(
            "SELECT state FROM ops WHERE src=? AND kind IN ('move','trash') ORDER BY id DESC LIMIT 1",
            {canonical(path)});
        if (rows.empty()) return false;
        auto state = rows[0].string("state");
        return state == "undone" || state == "undoing";
    } catch (const SQLiteError&) {
        return false;
    }
}

std::vector<OpRecord> Store::recentFiled(const Uuid& profileID, DateTime since, int limit) const {
    std::vector<OpRecord> out;
    try {
        for (const auto& row :
             m_db->query("SELECT ops.* FROM ops JOIN runs ON runs.id = ops.run_id\n"
                         "WHERE runs.profile_id = ? AND runs.started >= ? AND ops.kind = 'move' AND "
                         "ops.state = 'done'\n"
                         "ORDER BY ops.id DESC LIMIT ?",
                         {profileID.text(), since, limit}))
            out.push_back(opRecord(row));
    } catch (const SQLiteError&) {
        out.clear();
    }
    return out;
}

bool Store::filedBySorvane(const std::string& path, DateTime since) const {
    try {
        return !m_db->query("SELECT 1 AS x FROM ops o JOIN runs r ON r.id = o.run_id\n"
                            "WHERE o.src = ? AND o.kind IN ('move','trash') AND r.started >= ? LIMIT 1",
                            {path, since.adding(-60)})
                    .empty();
    } catch (const SQLiteError&) {
        return false;
    }
}

} // namespace sorv
