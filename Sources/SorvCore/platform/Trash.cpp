/*
 * Moves items into a Trash folder on their own file system and finds them there again, with an
 * info file beside each that records the original path and deletion time. `trashItem` picks the
 * folder with `trashFor`, claims a free name by creating the info file and then renames the item
 * in. `findTrashed` goes the other way: it lists the folders from `placesFor`, reads their info
 * files and matches path and time. `isInTrash` judges a path mainly by its text, and `forget`
 * removes an info file. The thread's cached home Trash paths follow the environment variables.
 */
#include "platform/Trash.h"

#include "values/PathText.h"
#include "values/ShortMemo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorv::Trash {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr size_t kNameMax = 255;

// Closes the descriptor at the end of its scope; -1 means there is nothing to close. It must not
// be copied, as both copies would close the same number.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// On failure `errno` still holds the reason from `lstat`, and `trashItem` reads it right after the
// call.
std::optional<struct stat> lstatOf(const std::string& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool isRealFolder(const std::string& p) {
    const auto st = lstatOf(p);
    return st && S_ISDIR(st->st_mode);
}

// Makes `p` a folder of ours (mode 0700) unless it already is one; a link or anything
// else in its place makes it unusable.
bool ensureFolder(const std::string& p) {
    // Creating first and looking afterwards leaves no gap in which another process could make the
    // folder between a check and the `mkdir`.
    if (::mkdir(p.c_str(), 0700) == 0) return true;
    return errno == EEXIST && isRealFolder(p);
}

// Climbs until it meets an existing folder, then creates the missing ones on the way back, parents
// first. The test `parent != p` ends the climb at the root.
bool ensureFolders(const std::string& p) {
    if (isRealFolder(p)) return true;
    const std::string parent = path::deletingLastComponent(p);
    if (!parent.empty() && parent != p && !ensureFolders(parent)) return false;
    return ensureFolder(p);
}

// The device of the nearest existing folder at or above `p`.
std::optional<dev_t> deviceOfNearest(std::string p) {
    // Climbing matters because the Trash may not exist yet: with no ~/.local/share/Trash, the
    // device of ~/.local/share, or of a folder above it, answers for it.
    for (;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) return st.st_dev;
        if (p == "/" || p.empty()) return std::nullopt;
        p = path::deletingLastComponent(p);
    }
}

// The top folder of the file system that holds `folder` (an existing folder).
std::string topFolder(const std::string& folder, dev_t dev) {
    // Links are resolved first so that each step up reaches the real parent. From
    // /media/usb/photos the climb ends at /media/usb when /media is on another device.
    std::string top = path::resolvingSymlinks(folder);
    while (top != "/") {
        const std::string up = path::deletingLastComponent(top);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
        top = up;
    }
    return top;
}

struct Place {
    std::string dir;    // the Trash folder holding files/ and info/
    std::string topdir; // empty for the home Trash (Path= is then absolute)
};

// The Trash must be on the item's own device, because a rename cannot cross file systems. The home
// Trash is tried first, then the user's folder inside a shared .Trash, then .Trash-<uid> at the
// top of the disk. An absent result becomes a `NoTrashError`.
std::optional<Place> trashFor(const std::string& item, const struct stat& itemStat) {
    const dev_t dev = itemStat.st_dev;
    const std::string home = homeTrash();
    if (deviceOfNearest(home) == dev) {
        if (!ensureFolders(home)) return std::nullopt;
        return Place{home, {}};
    }
    const std::string top = topFolder(path::deletingLastComponent(item), dev);
    const std::string uid = std::to_string(::getuid());
    const std::string shared = path::appending(top, ".Trash");
    // A shared .Trash counts only as a real folder with the sticky bit, which keeps users from
    // removing or renaming each other's entries in it.
    if (const auto st = lstatOf(shared); st && S_ISDIR(st->st_mode) && (st->st_mode & S_ISVTX)) {
        const std::string mine = path::appending(shared, uid);
        if (ensureFolder(mine)) return Place{mine, top};
    }
    const std::string mine = path::appending(top, ".Trash-" + uid);
    if (!ensureFolder(mine)) return std::nullopt;
    const auto st = lstatOf(mine);
    // The folder may have existed before, made by someone else under this name, so it is used only
    // when this user owns it.
    if (!st || st->st_uid != ::getuid()) return std::nullopt;
    return Place{mine, top};
}

// The Trash folders an item at `item` can have gone to, each with the folder its info
// files' relative paths start from (none for the home Trash). Nothing is created.
std::vector<Place> placesFor(const std::string& item) {
    const std::string folder = path::deletingLastComponent(item);
    // The item is probably gone by now, and its folder may be too, so the device comes from the
    // nearest folder that still exists.
    const auto dev = deviceOfNearest(folder);
    if (!dev) return {};
    const std::string home = homeTrash();
    if (deviceOfNearest(home) == *dev) return {Place{home, {}}};
    std::string nearest = folder;
    struct stat st {};
    while (::stat(nearest.c_str(), &st) != 0 && nearest != "/" && !nearest.empty())
        nearest = path::deletingLastComponent(nearest);
    const std::string top = topFolder(nearest, *dev);
    const std::string uid = std::to_string(::getuid());
    // Both candidates are returned, in the order `trashFor` tries them, because nothing here tells
    // which one was used when the item was trashed.
    return {Place{path::appending(path::appending(top, ".Trash"), uid), top},
            Place{path::appending(top, ".Trash-" + uid), top}};
}

std::string percentEncoded(std::string_view p) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a space becomes "%20" and a two-byte "é" becomes "%C3%A9". The bytes
    // must be unsigned: a negative `char` shifted right would index outside `hex`.
    for (const unsigned char c : p) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string deletionDate() {
    // Local time without a zone, in the same format that `readInfo` parses back as local time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// Candidate names in the Trash: the item's own name, then "name 2.ext", "name 3.ext"...
// each short enough that the info file's name still fits.
std::string candidateName(const std::string& name, int n) {
    // The info name must fit as well, which leaves 255 - 10 = 245 bytes for the candidate.
    const size_t room = kNameMax - kInfoSuffix.size();
    if (n == 1) {
        if (name.size() <= room) return name;
        const std::string ext = path::pathExtension(name);
        // The extension survives shortening while it takes less than half the room. A 250-byte
        // name ending in ".jpeg" has its base cut to 245 - 4 - 1 = 240 bytes, and ".jpeg" fills it
        // up to 245.
        if (ext.size() + 1 < room / 2) {
            const std::string base = path::deletingPathExtension(name);
            return std::string(path::utf8Prefix(base, room - ext.size() - 1)) + "." + ext;
        }
        return std::string(path::utf8Prefix(name, room));
    }
    const std::string ext = path::pathExtension(name);
    // The number goes before the extension: for n = 2, "photo.jpg" has the tail " 2.jpg" and
    // becomes "photo 2.jpg".
    const std::string tail = " " + std::to_string(n) + (ext.empty() ? "" : "." + ext);
    const std::string base = ext.empty() ? name : path::deletingPathExtension(name);
    // An extension so long that the tail leaves no room for the base is dropped here, and only the
    // number is appended.
    if (tail.size() >= room)
        return std::string(path::utf8Prefix(base, room - std::to_string(n).size() - 1)) + " " +
               std::to_string(n);
    return std::string(path::utf8Prefix(base, room - tail.size())) + tail;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A percent sign needs two hex digits after it. "%4" at the end of the text makes the
        // whole decoding fail instead of passing through as it stands.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// The Path= and DeletionDate= lines of an info file (the date as local time).
struct InfoFile {
    std::string path;
    // Absent when the line is missing or does not parse; `findTrashed` passes over such files.
    std::optional<std::time_t> deleted;
};

std::optional<InfoFile> readInfo(const std::string& p) {
    // O_NONBLOCK keeps the open from hanging on a named pipe, and O_NOFOLLOW refuses a link. The
    // type and size are then checked on the open descriptor, so they describe the very file that
    // is read.
    Fd fd{::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (fd.fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 64 * 1024) return std::nullopt;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    // A read may return fewer bytes than asked for or be interrupted, hence the loop. If the file
    // has shrunk meanwhile, the text is cut to what arrived.
    while (got < text.size()) {
        const ssize_t n = ::read(fd.fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    InfoFile info;
    bool hasPath = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.starts_with("Path=")) {
            const auto decoded = percentDecoded(line.substr(5));
            if (!decoded) return std::nullopt;
            info.path = *decoded;
            hasPath = true;
        } else if (line.starts_with("DeletionDate=")) {
            std::tm tm{};
            const std::string value(line.substr(13));
            const char* rest = ::strptime(value.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
            // The date must fill the whole value; anything after the seconds leaves `deleted`
            // absent.
            if (rest && *rest == '\0') {
                // -1 lets `mktime` work out whether daylight saving applied on that date; the zero
                // from the initialisation would claim that it did not.
                tm.tm_isdst = -1;
                const std::time_t t = std::mktime(&tm);
                if (t != static_cast<std::time_t>(-1)) info.deleted = t;
            }
        }
        start = end + 1;
    }
    if (!hasPath) return std::nullopt;
    return info;
}

// Continues after short writes and interruptions. On failure `errno` is left for the caller to
// report.
bool writeAll(int fd, const std::string& text) {
    size_t off = 0;
    while (off < text.size()) {
        const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

NoTrashError::NoTrashError(const std::string& path)
    : FileError(FileError::fileWriteUnknown, path, path, std::nullopt,
                "There is no Trash on this disk, so the item was left where it was.") {}

std::string homeTrash() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as in `MimeTypes::shared`, and the folder under the
    // home directory is used.
    if (xdg && xdg[0] == '/') return path::appending(path::standardize(xdg), "Trash");
    return path::appending(path::homeDirectory(), ".local/share/Trash");
}

std::string trashItem(const std::string& rawPath) {
    const std::string item = path::standardize(rawPath);
    const auto st = lstatOf(item);
    if (!st) throw fileErrorFromErrno(errno, item, FileAccess::write);
    const auto place = trashFor(item, *st);
    if (!place) throw NoTrashError(item);
    const std::string files = path::appending(place->dir, "files");
    const std::string info = path::appending(place->dir, "info");
    if (!ensureFolder(files) || !ensureFolder(info)) throw NoTrashError(item);

    std::string recorded = item;
    // On another disk the path is recorded relative to its top folder, so it still holds when the
    // disk is mounted elsewhere: /media/usb/a b.txt under /media/usb is written as "a%20b.txt". An
    // item whose path does not begin with the resolved top folder keeps its absolute path.
    if (!place->topdir.empty() && place->topdir != "/" && item.starts_with(place->topdir + "/"))
        recorded = item.substr(place->topdir.size() + 1);
    const std::string body =
        "[Trash Info]\nPath=" + percentEncoded(recorded) + "\nDeletionDate=" + deletionDate() + "\n";

    const std::string name = path::lastComponent(item);
    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = candidateName(name, n);
        const std::string infoPath = path::appending(info, candidate + std::string(kInfoSuffix));
        // O_EXCL makes creating the info file the claim on the name: of two processes trying the
        // same candidate, one succeeds and the other gets EEXIST and moves on to the next number.
        // The claim must therefore come before the rename.
        Fd fd{::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (fd.fd < 0) {
            if (errno == EEXIST) continue;
            throw fileErrorFromErrno(errno, item, FileAccess::write);
        }
        if (!writeAll(fd.fd, body)) {
            // Saved first, because the `unlink` that follows may overwrite `errno`.
            const int e = errno;
            ::unlink(infoPath.c_str());
            throw fileErrorFromErrno(e, item, FileAccess::write);
        }
        const std::string target = path::appending(files, candidate);
        try {
            // The info file is removed when the move fails, so none is left describing an item
            // that never arrived. If "files" already holds this name without an info file, the
            // next number is tried.
            FileOps::rename(item, target);
        } catch (const FileError& e) {
            ::unlink(infoPath.c_str());
            if (e.domain() == FileError::Domain::file && e.code() == FileError::fileWriteFileExists) continue;
            throw;
        }
        return target;
    }
    throw FileError(FileError::fileWriteFileExists, item, item, EEXIST);
}

namespace {

// The home Trash's "files" folder followed by "/", and the Trash folder itself, made again
// only when the variables that place it change: an undo asks about every item it brings
// back, twice.
struct HomeTrash {
    // The variable values the paths were built from. An absent value means the variable was unset,
    // which is kept apart from one set to empty text.
    std::optional<std::string> xdg, home;
    std::string files;  // ".../Trash/files/"
    std::string folder; // ".../Trash"
    // The folder with its links resolved when that was last asked, and its "files/" prefix.
    std::string resolved, resolvedFiles;
};

HomeTrash& homeTrashKnown() {
    // One copy per thread, so `isInTrash` can update the resolved fields without a lock.
    thread_local std::optional<HomeTrash> known;
    auto value = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto same = [](const std::optional<std::string>& k, const char* v) { return v ? k == v : !k; };
    if (!known || !same(known->xdg, std::getenv("XDG_DATA_HOME")) ||
        !same(known->home, std::getenv("HOME"))) {
        std::string files = path::appending(homeTrash(), "files") + "/";
        // Cuts the seven characters of "/files/" off the end, so ".../Trash/files/" gives
        // ".../Trash".
        std::string folder = files.substr(0, files.size() - std::string_view("/files/").size());
        // The resolved fields start empty again, which makes `isInTrash` rebuild its second prefix
        // for the new folder.
        known = HomeTrash{value("XDG_DATA_HOME"), value("HOME"), std::move(files), std::move(folder), {}, {}};
    }
    return *known;
}

} // namespace

bool isInTrash(std::string_view rawPath) {
    // Paths asked about are nearly always standard already, and then taken as they are.
    std::string standardized;
    std::string_view p = rawPath;
    if (!path::isStandard(rawPath)) {
        standardized = path::standardize(rawPath);
        p = standardized;
    }
    HomeTrash& known = homeTrashKnown();
    const std::string& files = known.files;
    // The prefix ends in a slash, so the "files" folder itself and a neighbour such as "files-old"
    // do not match.
    if (p.starts_with(files)) return true;
    if (p.find("/.local/share/Trash/files/") != std::string::npos) return true;
    if (p.find("/.Trash/") != std::string::npos) return true;
    // ".Trash-" followed by a user id, then "/files/".
    for (size_t at = p.find("/.Trash-"); at != std::string::npos; at = p.find("/.Trash-", at + 1)) {
        // Skips the eight characters of "/.Trash-". "/.Trash-1000/files/x" matches, while
        // "/.Trash-old/files/x" has no digits there and the search goes on after it.
        size_t i = at + 8;
        const size_t digits = i;
        while (i < p.size() && p[i] >= '0' && p[i] <= '9')
            ++i;
        if (i > digits && p.substr(i).starts_with("/files/")) return true;
    }
    // Last, as it is the one test that asks the disk; the answer is kept for a moment
    // because an undo puts this question twice for every item it brings back.
    static ShortMemo resolvedHomes(2.0);
    const std::string& home = known.folder;
    std::string resolved = resolvedHomes.value(home, [&] { return path::resolvingSymlinks(home); });
    // Without links in the way the resolved folder is the same, and the first prefix test has
    // already given the answer.
    if (resolved == home) return false;
    // Covers a Trash reached through a link: if ~/.local/share leads to /data/share, a path under
    // /data/share/Trash/files/ is recognised too. The prefix is rebuilt only when the resolved
    // folder changes.
    if (resolved != known.resolved) {
        known.resolvedFiles = path::appending(resolved, "files") + "/";
        known.resolved = std::move(resolved);
    }
    return p.starts_with(known.resolvedFiles);
}

std::optional<std::string> findTrashed(const std::string& originalPath, DateTime from, DateTime until) {
    const std::string item = path::standardize(originalPath);
    const std::vector<Place> places = placesFor(item);
    if (places.empty()) return std::nullopt;

    // Info files record whole seconds, so the window is widened to whole seconds.
    const auto earliest = static_cast<std::time_t>(std::floor(from.unix())) - 1;
    // The extra second on each side allows for rounding: an item trashed at 10.9 is recorded as 10
    // and still falls in a window that begins at 10.95.
    const auto latest = static_cast<std::time_t>(std::ceil(until.unix())) + 1;
    std::optional<std::string> best;
    std::time_t bestDeleted = 0;
    timespec bestWritten{};
    for (const auto& place : places) {
        const std::string infoFolder = path::appending(place.dir, "info");
        const std::string files = path::appending(place.dir, "files");
        DIR* d = ::opendir(infoFolder.c_str());
        if (!d) continue;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            // The strict comparison leaves out a file named just ".trashinfo", which would stand
            // for an item with an empty name.
            if (name.size() > kInfoSuffix.size() && name.ends_with(kInfoSuffix)) names.emplace_back(name);
        }
        ::closedir(d);
        for (const auto& name : names) {
            const std::string infoPath = path::appending(infoFolder, name);
            const auto info = readInfo(infoPath);
            if (!info || !info->deleted || *info->deleted < earliest || *info->deleted > latest) continue;
            // Reverses what `trashItem` records: a relative path is joined to the top folder of
            // its disk, an absolute one is taken as it is.
            const std::string named = !place.topdir.empty() && !info->path.starts_with("/")
                                          ? path::appending(place.topdir, info->path)
                                          : info->path;
            if (path::standardize(named) != item) continue;
            const std::string trashed =
                path::appending(files, name.substr(0, name.size() - kInfoSuffix.size()));
            const auto itemThere = lstatOf(trashed);
            const auto written = lstatOf(infoPath);
            // An info file whose item has left "files" is no match, nor is one that vanished after
            // being read.
            if (!itemThere || !written) continue;
            const timespec w = written->st_mtim;
            // The latest deletion wins. Dates have whole seconds only, so if the same path was
            // trashed twice within one second, the info file's modification time, down to
            // nanoseconds, decides.
            const bool newer = !best || *info->deleted > bestDeleted ||
                               (*info->deleted == bestDeleted &&
                                (w.tv_sec > bestWritten.tv_sec ||
                                 (w.tv_sec == bestWritten.tv_sec && w.tv_nsec > bestWritten.tv_nsec)));
            if (newer) {
                best = trashed;
                bestDeleted = *info->deleted;
                bestWritten = w;
            }
        }
    }
    return best;
}

// The folders are where an item from `path` could be and need not exist. The list has one entry
// when the home Trash is on the same device and two for another disk.
std::vector<std::string> filesFoldersFor(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& place : placesFor(path::standardize(path)))
        out.push_back(path::appending(place.dir, "files"));
    return out;
}

void forget(const std::string& trashedPath) {
    const std::string p = path::standardize(trashedPath);
    const std::string files = path::deletingLastComponent(p);
    // Asked of every item an undo puts back, nearly all from their tidied place: the
    // lexical test first.
    if (path::lastComponent(files) != "files" || !isInTrash(p)) return;
    // The info file shares the item's name in the Trash, not its original one: files/photo 2.jpg
    // belongs to info/photo 2.jpg.trashinfo. The result of the `unlink` is ignored, so an info
    // file that is already gone is no error.
    const std::string infoPath = path::appending(path::appending(path::deletingLastComponent(files), "info"),
                                                 path::lastComponent(p) + std::string(kInfoSuffix));
    ::unlink(infoPath.c_str());
}

} // namespace sorv::Trash
