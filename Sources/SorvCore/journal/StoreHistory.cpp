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
    std::vector<Found> hits;
    const std::string folded = TextKey::fold(trimSpacesAndTabs(query));
    if (folded.empty()) return hits;
    const std::vector<Row> rows = m_db->query(kSearch, {likePattern(folded), limit});
    std::unordered_map<std::string, std::optional<RunRecord>> runsSeen;
    for (const auto& row : rows) {
        OpRecord op = opRecord(row);
        auto rid = row.string("rid");
        if (!rid) continue;
        auto it = runsSeen.find(*rid);
        if (it == runsSeen.end()) it = runsSeen.emplace(*rid, runOrThrow(*rid)).first;
        if (!it->second) continue;
        std::string nowAt = op.state == OpState::undone || op.kind == OpKind::copy
                                ? op.src
                                : currentLocationOrThrow(op.dst.value_or(op.src), op.id);
        hits.push_back(Found{std::move(op), *it->second, std::move(nowAt)});
    }
    return hits;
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
