/*
 * Decides which folders may be tidied and which items a run leaves alone. check() resolves a
 * folder and puts it through a series of tests where the first that fits gives the answer, so
 * their order is part of the rules; checkDestination() reduces that answer to a refusal text, and
 * skipReason() works the same way for single items. The path tests rest on isSame() and isUnder(),
 * which ignore letter case and match whole path components. The shared state that changes is the
 * counted set of data folders, which OwnDataFolder objects fill while they live and check() reads.
 */
#include "model/Safety.h"

#include "model/FileItem.h"
#include "model/Profile.h"
#include "platform/CloudDrives.h"
#include "platform/Packages.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::Safety {

namespace {

constexpr std::string_view kOpen = "\u201C";
constexpr std::string_view kClose = "\u201D";

// Lower case for path comparisons: the plain mapping, without normalizing first. Bytes
// that are not UTF-8 are compared as they are (ASCII letters lowered), never replaced.
std::string lowerPath(std::string_view p) {
    bool ascii = true;
    for (unsigned char c : p)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    // ICU would turn malformed bytes into U+FFFD, and two different paths could then compare
    // equal.
    if (ascii || !path::isValidUtf8(p)) {
        std::string out(p);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(p.data(), static_cast<int32_t>(p.size())));
    // The root locale keeps the result the same for every user: under Turkish rules "I" would
    // become a dotless i and stop matching "i".
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string currentUserName() {
    std::string buf(16384, '\0');
    passwd pw{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry, so both are tested before USER
    // is tried. pw_name points into buf and is copied into the returned string before buf goes
    // away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        return result->pw_name;
    const char* u = std::getenv("USER");
    return u ? u : "";
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `a` begins with `b`, ASCII letters compared without case.
bool asciiStartsWith(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// The XDG base folders the user has pointed somewhere, resolved. Unset ones default to
// hidden folders of home, which the hidden-folder rules already cover.
std::vector<std::string> xdgBaseFolders() {
    std::vector<std::string> out;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const char* v = std::getenv(var);
        // A relative or empty value is ignored, as if the variable were unset.
        if (v && v[0] == '/') out.push_back(resolved(v));
    }
    return out;
}

// True for anything inside a dot folder that sits directly in home. With home "/home/me" the first
// name starts at index 9, so "/home/me/.config/app" counts and "/home/me/Documents/.x" does not. A
// home of "/" already ends in its separator, hence the start at 1.
bool isHiddenFirstLevel(const std::string& p, const std::string& home) {
    if (!isUnder(p, home) || isSame(p, home)) return false;
    const size_t start = home == "/" ? 1 : home.size() + 1;
    return start < p.size() && p[start] == '.';
}

// The data folders held by `OwnDataFolder`, counted: two engines may share one.
struct DataFolders {
    std::mutex lock;
    // Resolved folder to the number of live OwnDataFolder objects holding it; read and changed
    // only under `lock`.
    std::map<std::string, int> held;
};
DataFolders& dataFolders() {
    static DataFolders d;
    return d;
}

} // namespace

// The path is resolved once and kept, so the destructor finds the same key even if a link on the
// way has changed since.
OwnDataFolder::OwnDataFolder(const std::string& folder) : m_folder(resolved(folder)) {
    auto& d = dataFolders();
    std::lock_guard guard(d.lock);
    ++d.held[m_folder];
}

OwnDataFolder::~OwnDataFolder() {
    auto& d = dataFolders();
    std::lock_guard guard(d.lock);
    // With two holders the first to go leaves a count of 1 and the folder stays protected; the
    // second brings it to 0 and removes it.
    if (auto it = d.held.find(m_folder); it != d.held.end() && --it->second <= 0) d.held.erase(it);
}

// Hands out a copy, so callers can loop over it without holding the lock.
std::vector<std::string> ownDataFolders() {
    auto& d = dataFolders();
    std::lock_guard guard(d.lock);
    std::vector<std::string> out;
    for (const auto& [folder, count] : d.held)
        out.push_back(folder);
    return out;
}

// Folders refused only as themselves: "/media/me" is on the list for user "me", but a drive at
// "/media/me/Disk" is not stopped by it.
std::vector<std::string> exactOnly() {
    std::vector<std::string> out = {"/", "/Users", "/Volumes", "/home", "/media", "/mnt", "/run/media"};
    // A process keeps its user; the password database is asked once.
    static const std::string user = currentUserName();
    if (!user.empty() && user.find('/') == std::string::npos) {
        out.push_back("/media/" + user);
        out.push_back("/run/media/" + user);
    }
    return out;
}

// Unlike exactOnly(), these also cover everything below them, except what allowedUnderPrivate()
// lets through.
const std::vector<std::string>& systemPrefixes() {
    static const std::vector<std::string> v = {
        "/System", "/Library", "/Applications", "/usr",   "/bin",    "/sbin",       "/private",
        "/etc",    "/var",     "/opt",          "/cores", "/dev",    "/Network",    "/boot",
        "/efi",    "/lib",     "/lib32",        "/lib64", "/libx32", "/lost+found", "/nix",
        "/gnu",    "/proc",    "/run",          "/snap",  "/srv",    "/sys"};
    return v;
}

// Exceptions to systemPrefixes(): "/run/media/me/Disk" lies under "/run" but passes because of
// "/run/media".
const std::vector<std::string>& allowedUnderPrivate() {
    static const std::vector<std::string> v = {
        "/private/tmp", "/private/var/folders", "/tmp", "/var/folders", "/var/tmp", "/run/media"};
    return v;
}

// Endings that, added after a dot to a finished file's full name, give the name of its partial
// download.
const std::vector<std::string>& inProgressSuffixes() {
    static const std::vector<std::string> v = {"part", "crdownload", "download"};
    return v;
}

// Extensions that mark the item itself as partial. They are lower case and without the dot because
// skipReason() looks up item.ext exactly as it stands.
const std::unordered_set<std::string>& partialExtensions() {
    static const std::unordered_set<std::string> s = {
        "download", "crdownload", "part", "partial", "opdownload", "filepart", "!ut", "aria2", "tmp"};
    return s;
}

const std::vector<std::string>& systemFileNames() {
    static const std::vector<std::string> v = {".DS_Store", ".localized", "desktop.ini",
                                               "Icon\r",    ".directory", ".hidden"};
    return v;
}

// Links are resolved because check() compares this with a resolved folder; a home reached through
// a link would otherwise not match.
std::string homeFolder() {
    return path::resolvingSymlinks(path::standardize(path::homeDirectory()));
}

// Plain ASCII paths, by far the most common, are compared in place: lowering them
// through the general form allocates two strings per test, and a run makes dozens of
// tests for every path it touches.
bool isSame(const std::string& a, const std::string& b) {
    if (a == b) return true;
    // The size test is needed because asciiStartsWith() alone would also accept a longer `a`.
    if (isAscii(a) && isAscii(b)) return a.size() == b.size() && asciiStartsWith(a, b);
    // One ASCII side is not enough for the short way: the Kelvin sign, for one, lowers to a plain
    // "k".
    return lowerPath(a) == lowerPath(b);
}

std::string lowered(std::string_view p) {
    return lowerPath(p);
}

// The test of isUnder() for callers that have already put both paths through lowered(), which
// saves lowering them again for each comparison.
bool isUnderLowered(std::string_view lp, std::string_view lr) {
    if (lp == lr) return true;
    // A root such as "/" brings its own separator; asking for another one after it would reject
    // "/home".
    if (!lr.empty() && lr.back() == '/') return lp.starts_with(lr);
    // The separator must follow the root, or "/home/me/Documents" would count as being under
    // "/home/me/Doc".
    return lp.size() > lr.size() && lp.starts_with(lr) && lp[lr.size()] == '/';
}

bool isUnder(const std::string& p, const std::string& root) {
    if (isAscii(p) && isAscii(root)) {
        if (!asciiStartsWith(p, root)) return false;
        if (p.size() == root.size() || (!root.empty() && root.back() == '/')) return true;
        // The index is valid: `p` begins with `root` and the sizes differ, so `p` is longer.
        return p[root.size()] == '/';
    }
    const std::string lp = lowerPath(p), lr = lowerPath(root);
    if (lp == lr) return true;
    if (!lr.empty() && lr.back() == '/') return lp.compare(0, lr.size(), lr) == 0;
    return lp.size() > lr.size() && lp.compare(0, lr.size(), lr) == 0 && lp[lr.size()] == '/';
}

std::string resolved(const std::string& url) {
    return path::resolvingSymlinks(path::standardize(url));
}

// Only builds the path; nothing is created. The environment is read on each call, and a value that
// is not absolute is passed over for the next choice.
std::string demoFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return path::appending(runtime, "Sorvane File Demo");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string base =
        cache && cache[0] == '/' ? std::string(cache) : path::appending(path::homeDirectory(), ".cache");
    return path::appending(path::appending(base, "Sorvane Files"), "Sorvane File Demo");
}

bool isInDemoFolder(const std::string& resolvedPath) {
    return isUnder(resolvedPath, resolved(demoFolder()));
}

FolderCheck check(const std::string& folder) {
    const std::string res = resolved(folder);
    // Kept beside the resolved form for the exact list: where "/home" is a link to "/var/home",
    // only the plain form still matches "/home".
    const std::string plain = path::standardize(folder);
    const std::string home = homeFolder();

    for (const auto& e : exactOnly()) {
        if (isSame(res, e) || isSame(plain, e)) {
            std::string name = path::lastComponent(folder);
            if (name.empty()) name = "/";
            return FolderCheck::refused(
                std::string(kOpen) + name + std::string(kClose) +
                " holds other people\u2019s or the system\u2019s folders. Choose a folder "
                "inside it instead.");
        }
    }
    // Comes before the home and hidden-folder tests so that a data folder lying in one of those
    // places gets its own explanation.
    for (const auto& data : ownDataFolders()) {
        if (isSame(res, data))
            return FolderCheck::refused(
                "This is Sorvane File\u2019s data folder: it holds the undo records of "
                "every tidy. Choose another folder.");
        if (isUnder(res, data))
            return FolderCheck::refused(
                "This folder is inside Sorvane File\u2019s data folder, which holds the "
                "undo records of every tidy. Choose another folder.");
    }
    if (isSame(res, home))
        return FolderCheck::refused(
            "Your whole home folder can\u2019t be tidied: it holds your settings and app "
            "data in hidden folders. Choose a folder inside it, such as Downloads or Desktop.");

    // Both lie under "Library", which the app-data test below refuses, so cloud drives have to be
    // answered first.
    const std::string cloudStorage = path::appending(home, "Library/CloudStorage");
    const std::string mobileDocuments = path::appending(home, "Library/Mobile Documents");
    if (isUnder(res, cloudStorage) || isUnder(res, mobileDocuments)) {
        if (isSame(res, cloudStorage) || isSame(res, mobileDocuments))
            return FolderCheck::refused(
                "This is the folder that holds your cloud drives. Choose a folder inside one of them.");
        return FolderCheck::cloud(
            "This folder is in a cloud drive. Anything moved here is also moved on your other "
            "devices, and files that are only in the cloud are skipped.");
    }

    bool appData = isUnder(res, path::appending(home, "Library")) ||
                   isUnder(res, path::appending(home, ".Trash")) ||
                   isUnder(res, path::appending(home, "Applications")) ||
                   isUnder(res, path::appending(home, "snap")) || isHiddenFirstLevel(res, home);
    for (const auto& x : xdgBaseFolders())
        appData = appData || isUnder(res, x);
    // The demo folder usually lies under "/run" or in a hidden cache folder, which the app-data
    // and system tests would refuse, so it is exempt from both. The other tests still apply to it.
    const bool demo = isInDemoFolder(res);
    if (appData && !demo)
        return FolderCheck::refused(
            "This folder holds app and system data. Tidying it could stop apps from working.");

    for (const auto& prefix : systemPrefixes()) {
        if (demo || !isUnder(res, prefix)) continue;
        bool allowed = false;
        for (const auto& a : allowedUnderPrivate())
            allowed = allowed || isUnder(res, a);
        if (!allowed)
            return FolderCheck::refused(
                "This is a system folder. Tidying it could stop your computer or its apps from working.");
    }

    // Climbs from the folder itself to the root, so depth inside a package doesn't matter:
    // "/home/me/Paint.app/Contents" passes "Contents", which has no extension, then stops at
    // "Paint.app" and names it in the text.
    for (std::string cur = res; cur != "/" && !cur.empty(); cur = path::deletingLastComponent(cur)) {
        const std::string ext = TextKey::lower(path::pathExtension(cur));
        if (ext.empty()) continue;
        if (Packages::isPackage(cur) || Packages::libraryPackages().count(ext) || ext == "app")
            return FolderCheck::refused("This folder is inside " + std::string(kOpen) +
                                        path::lastComponent(cur) + std::string(kClose) +
                                        ". Moving things inside it would break it.");
    }

    // Last, because this answer is a notice and must not hide a refusal from the tests above.
    if (CloudDrives::isSynced(res, home))
        return FolderCheck::cloud("This folder syncs with a cloud service. Anything moved here is also moved "
                                  "on your other devices.");
    return FolderCheck::ok();
}

// Destinations obey the same rules as folders to tidy. A text comes back only for a protected
// result; the text of any other result is dropped here.
std::optional<std::string> checkDestination(const std::string& url) {
    const FolderCheck c = check(url);
    if (c.isProtected()) return c.text;
    return std::nullopt;
}

bool isInProgressName(std::string_view path) {
    // The size test keeps the index of the dot in range. "a.part" has its dot at 6 - 4 - 1 = 1 and
    // counts; "part" is too short, and "depart" has an "e" there.
    for (const auto& suffix : inProgressSuffixes())
        if (path.size() > suffix.size() && path.ends_with(suffix) &&
            path[path.size() - suffix.size() - 1] == '.')
            return true;
    return false;
}

// Looks for a partial file beside the item: for "/d/film.mkv" it tries "/d/film.mkv.part" and so
// on. With `listed` the answer comes from that set alone, which must hold full paths spelled like
// `url`; with null the disk is asked.
bool hasDownloadInProgress(const std::string& url, const Listed* listed) {
    // Nearly every folder holds no download at all: then no sibling's name is made.
    if (listed && listed->empty()) return false;
    std::string sibling;
    // The longest addition is a dot and "crdownload", 11 characters, so the buffer never has to
    // grow.
    sibling.reserve(url.size() + 12);
    for (const auto& suffix : inProgressSuffixes()) {
        sibling.assign(url).append(1, '.').append(suffix);
        if (listed) {
            if (listed->contains(sibling)) return true;
            continue;
        }
        struct stat st {};
        // lstat also finds a link whose target is gone, which stat would report as missing.
        if (lstat(sibling.c_str(), &st) == 0) return true;
    }
    return false;
}

// The first reason that fits is the one given, so the order decides what is reported: ".DS_Store"
// is a system file whether or not hidden files are skipped.
std::optional<SkipReason> skipReason(const FileItem& item, const SorvOptions& options, const Listed* listed) {
    for (const auto& n : systemFileNames())
        if (item.name == n) return SkipReason{"System file", true};
    if (options.skipHiddenFiles && item.isHidden) return SkipReason{"Hidden", true};
    // The extension goes first because it needs no disk access. Plain folders are left out of the
    // sibling test, while packages, which are folders on disk, are treated like files.
    if (partialExtensions().count(item.ext) ||
        ((!item.isDirectory || item.isPackage) && hasDownloadInProgress(item.url, listed)))
        return SkipReason{"Still downloading", false};
    if (item.isCloudPlaceholder)
        return SkipReason{"Only in the cloud, not downloaded to this computer", false};
    if (Packages::libraryPackages().count(item.ext))
        return SkipReason{"App libraries are never moved", false};
    if (options.skipTaggedItems && !item.tags.empty())
        return SkipReason{"Has a tag (your settings skip tagged items)", false};
    if (options.onlyTaggedItems && item.tags.empty()) return SkipReason{"No tag", true};
    return std::nullopt;
}

} // namespace sorv::Safety
