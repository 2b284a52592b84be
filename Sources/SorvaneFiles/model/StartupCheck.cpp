/*
 * Opens the engine in three steps; the first that fails leaves no engine and a sentence for the
 * user. openEngine builds the engine, has SQLite check the journal, then tries a write that
 * changes nothing. Failures of the first and last step go to explain, which probes the file system
 * before it reads the error text; a failed check arrives there as damaged and skips the probing.
 * No state is kept between calls.
 */
#include "model/StartupCheck.h"

#include "model/Formatting.h"

#include "facade/Sorvane.h"
#include "journal/SQLite.h"
#include "journal/Store.h"
#include "values/PathText.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sorv::app::startup {

namespace {

// Less room than this on the data folder's disk counts as full: SQLite needs a few pages
// for its log and index files before it can even read.
constexpr unsigned long long kNearlyFull = 1024 * 1024;

QString again() {
    return QStringLiteral(" then open Sorvane File again.");
}
QString moveAway() {
    return QStringLiteral(
        " It was left as it is; move it away to start a new journal (the tidies it recorded "
        "can’t be undone then).");
}

QString shown(const std::string& path) {
    return fmt::tilde(QString::fromStdString(path));
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The first part of `path` that is there but is no folder (so nothing can go inside it).
std::optional<std::string> fileInTheWay(const std::string& path) {
    std::string partial;
    // Tries each longer prefix in turn: “/srv/app/data” gives “/srv”, “/srv/app”, then the whole
    // path once find returns npos. Searching from pos + 1 steps past the slash just found. stat
    // follows links, so a link to a folder passes as a folder.
    for (size_t pos = 0; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        struct stat st {};
        if (partial.empty()) continue;
        if (::stat(partial.c_str(), &st) != 0) return std::nullopt;
        if (!S_ISDIR(st.st_mode)) return partial;
    }
    return std::nullopt;
}

// `path`, or its nearest parent that is there.
std::string nearestThere(std::string path) {
    struct stat st {};
    // Stops at one character, so “/” ends the climb even if stat fails on it.
    while (path.size() > 1 && ::stat(path.c_str(), &st) != 0)
        path = path::deletingLastComponent(path);
    return path;
}

// Only a refusal counts: a path that is missing or on a read-only disk fails access with another
// errno and gives false.
bool mayNot(const std::string& path, int mode) {
    return ::access(path.c_str(), mode) != 0 && (errno == EACCES || errno == EPERM);
}

} // namespace

Disk diskState(const std::string& folder) {
    struct statvfs disk {};
    // A disk that can't be queried counts as fine, so the user is not told of a full or read-only
    // disk without evidence.
    if (::statvfs(nearestThere(folder).c_str(), &disk) != 0) return Disk::fine;
    if (disk.f_flag & ST_RDONLY) return Disk::readOnly;
    // Room kept back for the administrator is room only for the administrator.
    const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    // With 4096-byte units, 255 free ones make 1,044,480 bytes, which is full; 256 make exactly
    // 1,048,576, which is fine.
    return blocks * disk.f_frsize < kNearlyFull ? Disk::full : Disk::fine;
}

QString journalTrouble(const std::string& folder) {
    switch (diskState(folder)) {
    case Disk::readOnly:
        return QStringLiteral("The disk holding “%1” is read-only.").arg(shown(folder));
    case Disk::full:
        return QStringLiteral("The disk holding “%1” is full.").arg(shown(folder));
    case Disk::fine:
        break;
    }
    return {};
}

std::string journalDamage(const std::string& journalPath) {
    try {
        SQLite db(journalPath);
        const auto rows = db.query("PRAGMA quick_check");
        // A journal that passes gives “ok” in its first row; no rows at all counts as damage.
        if (!rows.empty() && rows.front().string("quick_check") == std::optional<std::string>("ok"))
            return {};
        // Its own report lists pages and cells, which say nothing to the user.
        return "database disk image is malformed";
    } catch (const SQLiteError& e) {
        return e.what();
    }
}

// Goes from causes the file system can show to those only the error text tells, and the first
// match gives the sentence. The texts go through one arg call together, so a “%2” inside a path is
// not taken for a placeholder.
QString explain(const std::string& folder, const std::string& detail, bool damaged) {
    const std::string journal = path::appending(folder, Store::kDatabaseName);
    if (!damaged) {
        if (const auto file = fileInTheWay(folder))
            return QStringLiteral(
                       "Sorvane File keeps its data in “%1”, but “%2” is a file, not a folder. Move "
                       "the file away,%3")
                .arg(shown(folder), shown(*file), again());
        struct stat st {};
        if (::lstat(journal.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return QStringLiteral(
                       "Sorvane File keeps its journal of tidies in “%1”, but that is a folder. Move "
                       "the folder away,%2")
                .arg(shown(journal), again());
        switch (diskState(folder)) {
        case Disk::readOnly:
            return QStringLiteral(
                       "The disk holding “%1” is read-only, so Sorvane File can’t keep its journal "
                       "of tidies there. Make the disk writable (mount it again with writing "
                       "allowed),%2")
                .arg(shown(folder), again());
        case Disk::full:
            return QStringLiteral("The disk holding “%1” is full, so Sorvane File can’t write its journal of "
                                  "tidies. Free some space on it,%2")
                .arg(shown(folder), again());
        case Disk::fine:
            break;
        }
        // When the folder does not exist yet, it would have to be made inside its nearest existing
        // parent, so that parent's permission is the one that counts.
        const std::string there = nearestThere(folder);
        // In write-ahead mode SQLite keeps its log and shared index beside the journal under these
        // suffixes, so the sentence names whichever of the three is refused. If the folder can't
        // be searched, lstat fails as well and the folder check below answers.
        for (const std::string& path : {journal, journal + "-wal", journal + "-shm"})
            if (::lstat(path.c_str(), &st) == 0 && mayNot(path, R_OK | W_OK))
                return QStringLiteral("You don’t have permission to read and change “%1”, Sorvane File’s "
                                      "journal of tidies. Give yourself that permission (or move the file "
                                      "away to start a new journal),%2")
                    .arg(shown(path), again());
        if (mayNot(there, W_OK | X_OK))
            return QStringLiteral("You don’t have permission to change “%1”, where Sorvane File keeps its "
                                  "data. Give yourself that permission,%2")
                .arg(shown(there), again());
        if (contains(detail, "file is not a database"))
            return QStringLiteral("“%1” isn’t a journal Sorvane File can read: it is damaged or another kind "
                                  "of file.%2")
                .arg(shown(journal), moveAway());
        if (contains(detail, "its file is empty"))
            return QStringLiteral("The journal of tidies, “%1”, is empty: it is damaged or was cut short.%2")
                .arg(shown(journal), moveAway());
        // Text with “malformed” leaves the block and gets the damage sentence below, as a failed
        // check does.
        if (!contains(detail, "malformed"))
            return QStringLiteral("Sorvane File couldn’t open its data in “%1”: %2. Check the folder and the "
                                  "disk,%3")
                .arg(shown(folder), QString::fromStdString(detail), again());
    }
    return QStringLiteral("The journal of tidies, “%1”, is damaged (%2), so past tidies can’t be read.%3")
        .arg(shown(journal), QString::fromStdString(detail), moveAway());
}

Opened openEngine(const std::string& folder) {
    Opened opened;
    try {
        opened.engine = std::make_shared<Sorvane>(folder);
    } catch (const std::exception& e) {
        opened.error = explain(folder, e.what());
        return opened;
    }
    const std::string journal = path::appending(opened.engine->store().folder(), Store::kDatabaseName);
    if (const std::string damage = journalDamage(journal); !damage.empty()) {
        opened.engine.reset();
        opened.error = explain(folder, damage, true);
        return opened;
    }
    // A journal SQLite could open only for reading starts without a word, and then every
    // tidy would fail to record itself.
    try {
        // The condition matches no row, so the settings stay as they are, yet SQLite still refuses
        // the statement when the database is read-only.
        SQLite db(journal);
        db.exec("DELETE FROM settings WHERE 0");
    } catch (const SQLiteError& e) {
        opened.engine.reset();
        // damaged stays false here, so explain looks for a disk or permission cause first.
        opened.error = explain(folder, e.what());
    }
    return opened;
}

} // namespace sorv::app::startup
