// Opening the store: the data folder, the schema and its column migrations, and the
// settings table.
#include "journal/Store.h"

#include "platform/FileOps.h"
#include "values/PathText.h"
#include "values/TextKey.h"
#include "values/Uuid.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profiles (id TEXT PRIMARY KEY, position INTEGER NOT NULL DEFAULT 0, json "
    "TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, json TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS runs (id TEXT PRIMARY KEY, profile_id TEXT, profile_name TEXT NOT NULL, "
    "source TEXT NOT NULL, trigger TEXT NOT NULL, started REAL NOT NULL, finished REAL, status TEXT NOT "
    "NULL, "
    "moved INTEGER NOT NULL DEFAULT 0, trashed INTEGER NOT NULL DEFAULT 0, copied INTEGER NOT NULL DEFAULT "
    "0, "
    "skipped INTEGER NOT NULL DEFAULT 0, failed INTEGER NOT NULL DEFAULT 0, bytes INTEGER NOT NULL DEFAULT "
    "0, "
    "folders_removed INTEGER NOT NULL DEFAULT 0, note TEXT, pid INTEGER);\n"
    "CREATE TABLE IF NOT EXISTS ops (id INTEGER PRIMARY KEY AUTOINCREMENT, run_id TEXT NOT NULL REFERENCES "
    "runs(id) ON DELETE CASCADE, seq INTEGER NOT NULL, item TEXT NOT NULL, kind TEXT NOT NULL, src TEXT NOT "
    "NULL, dst TEXT, size INTEGER NOT NULL DEFAULT 0, rule TEXT, state TEXT NOT NULL, error TEXT, extra "
    "TEXT);\n"
    "CREATE INDEX IF NOT EXISTS ops_run ON ops(run_id, seq);\n"
    "CREATE INDEX IF NOT EXISTS ops_src ON ops(src);\n"
    "CREATE INDEX IF NOT EXISTS runs_started ON runs(started);";

std::set<std::string> columns(SQLite& db, const std::string& pragma) {
    std::set<std::string> names;
    try {
        for (const auto& row : db.query(pragma))
            if (auto name = row.string("name")) names.insert(*name);
    } catch (const SQLiteError&) {
        // A failed listing counts as no columns.
    }
    return names;
}

bool needsColumnMigration(SQLite& db) {
    auto runs = columns(db, "PRAGMA table_info(runs)");
    auto ops = columns(db, "PRAGMA table_info(ops)");
    return !runs.count("owner") || !ops.count("added") || !ops.count("find") || !ops.count("fileid");
}

// The substring index of the operations' search keys (history search). Its rows are the
// operations' ids; it is filled from the journal when searches need it (`Store::search`),
// never while a tidy writes, so a tidy pays nothing for it.
constexpr const char* kFindIndex =
    "CREATE VIRTUAL TABLE IF NOT EXISTS ops_find USING fts5(find, tokenize='trigram case_sensitive 1', "
    "columnsize=0);";

void migrateColumns(SQLite& db) {
    // A fresh database lacks every migrated column, so two programs opening a new data
    // folder at once would both see them missing, and the second ALTER would fail. The
    // columns are therefore read again, and added, inside one immediate transaction.
    if (!needsColumnMigration(db)) return;
    db.transaction([&] {
        auto runs = columns(db, "PRAGMA table_info(runs)");
        if (!runs.count("owner")) db.exec("ALTER TABLE runs ADD COLUMN owner TEXT;");
        auto ops = columns(db, "PRAGMA table_info(ops)");
        if (!ops.count("added")) db.exec("ALTER TABLE ops ADD COLUMN added REAL;");
        if (!ops.count("fileid"))
            db.exec("ALTER TABLE ops ADD COLUMN fileid TEXT; ALTER TABLE ops ADD COLUMN fsize INTEGER;");
        if (ops.count("find")) return;
        // Operations journaled before the search key existed get theirs with the column,
        // in one transaction: every operation has a key from then on, so no later opening
        // has to search the whole table for rows without one.
        db.exec("ALTER TABLE ops ADD COLUMN find TEXT;");
        for (const auto& row : db.query("SELECT id, item, src, dst FROM ops")) {
            std::string key =
                TextKey::fold(row.string("item").value_or("") + "\n" + row.string("src").value_or("") + "\n" +
                              row.string("dst").value_or(""));
            db.run("UPDATE ops SET find=? WHERE id=?", {key, row.int64("id")});
        }
    });
}

void migrate(SQLite& db) {
    db.exec(kSchema);
    migrateColumns(db);
    db.exec(kFindIndex);
}

// Why a folder of the data folder's path could not be made, naming the data folder and the
// part of its path that stopped it.
FileError folderNotMade(const std::string& folder, const std::string& part, int err) {
    std::string why;
    switch (err) {
    case ENOTDIR:
        why = "\u201c" + part + "\u201d is a file, not a folder";
        break;
    case EACCES:
    case EPERM:
        why = "Sorvane File isn\u2019t allowed to write in \u201c" + path::deletingLastComponent(part) +
              "\u201d. Check its permissions";
        break;
    case EROFS:
        why = "the disk is read-only";
        break;
    case ENOSPC:
    case EDQUOT:
        why = "there isn\u2019t enough free space on the disk";
        break;
    default: {
        char buf[256];
        why = strerror_r(err, buf, sizeof buf);
        break;
    }
    }
    const FileError mapped = fileErrorFromErrno(err, part, FileAccess::write);
    return FileError(mapped.code(), part, part, err,
                     "Sorvane File couldn\u2019t make the folder \u201c" + folder + "\u201d: " + why + ".");
}

// Creates each missing folder of `path` with mode 0700: the journal holds the user's
// file names and history, which other users of the computer have no business reading.
void makeFolder(const std::string& path) {
    std::string standardized = path::standardize(path);
    if (standardized.empty()) throw fileErrorFromErrno(ENOENT, path, FileAccess::write);
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = standardized.find('/', pos + 1);
        partial = standardized.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        throw folderNotMade(standardized, partial, err == EEXIST ? ENOTDIR : err);
    }
}

constexpr const char* kEmptyJournal =
    "Can\u2019t open the database: its file is empty, so the journal of past tidies is damaged or was "
    "cut short. It was left as it is; move it away to start a new journal.";

// SQLite gives a new database the umask's permissions and its log files those of the
// database; creating the file first makes all three private.
void createPrivateFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw fileErrorFromErrno(errno, path, FileAccess::write);
    ::close(fd);
}

bool isEmptyFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A journal is put in place only whole: a new one is built under a temporary name beside
// it, its schema written and its log folded into it (closing the only connection does
// that), and then linked under the journal's name. So the file under that name always
// holds a database; finding it empty means it was cut short (or overwritten) after the
// fact, and starting a new journal over it would pass the loss of every undo record off
// as a fresh start. Two programs creating one journal at once each build their own; the
// first link wins and the other opens that one.
void putNewJournalInPlace(const std::string& folder, const std::string& file) {
    const std::string temp =
        path::appending(folder, ".new-" + Uuid::random().text() + "-" + Store::kDatabaseName);
    createPrivateFile(temp);
    try {
        SQLite fresh(temp);
        migrate(fresh);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    const int linked = ::link(temp.c_str(), file.c_str());
    const int err = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && err != EEXIST) throw fileErrorFromErrno(err, file, FileAccess::write);
}

void openOrCreateJournal(const std::string& folder, const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) putNewJournalInPlace(folder, file);
        return; // anything else is SQLite's to report
    }
    // A database whose pages all still sit in its log has an empty file of its own.
    if (isEmptyFile(file) && !(::stat((file + "-wal").c_str(), &st) == 0 && st.st_size > 0))
        throw SQLiteError(kEmptyJournal);
}

} // namespace

std::string Store::defaultFolder() {
    if (const char* env = std::getenv("SORVANE_FILES_DATA"); env && *env) return path::expandTilde(env);
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else
        base = path::appending(path::homeDirectory(), ".local/share");
    return path::appending(base, "Sorvane Files");
}

Store::Store(std::string folder) : m_folder(std::move(folder)) {
    makeFolder(m_folder);
    const std::string file = path::appending(m_folder, kDatabaseName);
    openOrCreateJournal(m_folder, file);
    m_db = std::make_unique<SQLite>(file);
    migrate(*m_db);
    // Only now: the reader sees the schema as migrated, the search index there.
    openReader(file);
}

void Store::openReader(const std::string& file) {
    try {
        auto reader = std::make_unique<SQLite>(file, SQLite::ReadOnly{});
        // Opening reads nothing yet; a first read shows whether this connection can read the
        // log beside the file (a read-only disk may not let it), so that a failing one is
        // never kept.
        (void)reader->query("PRAGMA schema_version");
        // A search under way when the store closes stops at its next steps.
        sqlite3_progress_handler(
            reader->handle(), 1000,
            [](void* closing) { return static_cast<std::atomic<bool>*>(closing)->load() ? 1 : 0; },
            &m_searches.closing);
        m_reader = std::move(reader);
    } catch (const SQLiteError&) {
        // Searches read on the journal's own connection.
    }
}

Store::~Store() {
    std::unique_lock lock(m_searches.lock);
    m_searches.closing = true;
    m_searches.idle.wait(lock, [&] { return m_searches.running == 0; });
    // The reader goes first, so the journal's own connection is the last one and folds the
    // log back into the file as it closes.
    m_reader.reset();
}

bool Store::checkpoint() {
    return m_db->checkpoint();
}

// ---- Settings

std::optional<Json> Store::settingJson(std::string_view key) const {
    try {
        auto rows = m_db->query("SELECT json FROM settings WHERE key=?", {key});
        if (rows.empty()) return std::nullopt;
        auto text = rows[0].string("json");
        if (!text) return std::nullopt;
        return json::parse(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void Store::setSettingJson(std::string_view key, const Json& value) {
    try {
        m_db->run("INSERT OR REPLACE INTO settings (key, json) VALUES (?,?)", {key, json::dump(value)});
    } catch (const std::exception&) {
    }
}

void Store::deleteSetting(std::string_view key) {
    try {
        m_db->run("DELETE FROM settings WHERE key=?", {key});
    } catch (const std::exception&) {
    }
}

IgnoreList Store::ignoreList() const {
    return setting<IgnoreList>("ignoreList").value_or(IgnoreList{});
}
void Store::setIgnoreList(const IgnoreList& list) {
    setSetting("ignoreList", list);
}

int Store::historyDays() const {
    return setting<int>("historyDays").value_or(90);
}
void Store::setHistoryDays(int days) {
    setSetting("historyDays", days);
}

} // namespace sorv
