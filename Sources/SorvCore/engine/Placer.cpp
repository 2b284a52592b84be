#include "engine/Placer.h"

#include "model/FileItem.h"
#include "model/Guard.h"
#include "model/Paths.h"
#include "model/Safety.h"
#include "platform/ItemChecks.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <sys/stat.h>

namespace sorv {

namespace {

constexpr const char* kIntoItself = "A folder can\u2019t be moved into itself";
constexpr const char* kNameTooLong =
    "The new name would be longer than Linux allows (255 bytes). Shorten the rename pattern.";
constexpr const char* kPathTooLong =
    "The new location is nested too deeply (paths are limited to 1,024 bytes)";
constexpr const char* kDestinationRefused = "The destination isn\u2019t allowed: ";
constexpr const char* kNoTrashLastTime =
    "Couldn\u2019t be moved last time: its disk has no Trash, so moving it to "
    "another disk would mean deleting the original";
constexpr const char* kNumberedTooLong =
    "Keeping both would need a name longer than Linux allows (255 bytes)";
constexpr const char* kCopyRefused = "The copy destination isn\u2019t allowed: ";
constexpr const char* kZipRefused = "The ZIP destination isn\u2019t allowed: ";
constexpr const char* kNotAFolder = " isn\u2019t a folder, so nothing can go into it";
constexpr const char* kCopyIntoItself = "a folder can\u2019t be copied into itself";
constexpr const char* kZipIntoItself = "a folder can\u2019t be zipped into itself";

bool isAscii(std::string_view s) {
    size_t i = 0;
    for (std::uint64_t word; i + 8 <= s.size(); i += 8) { // eight bytes at a time
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// `p` in its standard form: `p` itself when it already is (as the planner's paths are),
// else the form written into `store`.
const std::string& standard(const std::string& p, std::string& store) {
    if (path::isStandard(p)) return p;
    store = path::standardize(p);
    return store;
}

// False where two standardized paths surely have different keys, told without making
// either: ASCII texts of different lengths lower to different keys.
bool mayShareKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() || !isAscii(a) || !isAscii(b);
}

// The key of a path already standard (see `key`).
std::string keyOfStandard(std::string p) {
    for (char& c : p) {
        if (static_cast<unsigned char>(c) >= 0x80) return TextKey::lower(p);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return p;
}

// Reserved targets and cached verdicts are keyed by the lower-cased standardized path. Most
// paths are plain ASCII, whose lower case needs no Unicode tables.
std::string key(const std::string& url) {
    return keyOfStandard(path::standardize(url));
}

struct Identity {
    dev_t dev;
    ino_t ino;
};
std::optional<Identity> identity(const std::string& p) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

bool isSpecialFile(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

// Two standardized folder paths name one folder when they are equal, or when they differ only
// in letter case on a volume that ignores it (then both lead to one folder). Where the volume
// keeps case, "PDF" and "pdf" are two folders.
bool isSameFolder(const std::string& a, std::string_view b) {
    if (a == b) return true;
    if (!mayShareKey(a, b)) return false;
    const std::string other(b);
    if (key(a) != key(other)) return false;
    const auto ia = identity(a);
    const auto ib = identity(other);
    return ia && ib && ia->dev == ib->dev && ia->ino == ib->ino;
}

// The base and extension a numbered name is made from ("archive.tar.gz" → "archive.tar", "gz").
std::pair<std::string, std::string> baseAndExt(const std::string& name) {
    const std::string ext = path::pathExtension(name);
    if (ext.empty()) return {name, {}};
    return {name.substr(0, name.size() - ext.size() - 1), ext};
}

std::string numbered(const std::string& base, const std::string& ext, long long n) {
    std::string s = base + " " + std::to_string(n);
    if (!ext.empty()) s += "." + ext;
    return s;
}

// The number of "base n.ext", or absent when `name` is not a numbered form of base and ext.
std::optional<long long> numberOf(const std::string& name, const std::string& base, const std::string& ext) {
    const std::string tail = ext.empty() ? std::string() : "." + ext;
    if (name.size() <= base.size() + 1 + tail.size() || !name.starts_with(base + " ") ||
        !name.ends_with(tail))
        return std::nullopt;
    const std::string_view digits =
        std::string_view(name).substr(base.size() + 1, name.size() - base.size() - 1 - tail.size());
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    long long n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 2) return std::nullopt;
    return n;
}

std::string curlyQuoted(const std::string& s) {
    return "\u201c" + s + "\u201d";
}

} // namespace

Placer::Placer(Settings settings) : m_settings(std::move(settings)) {}

void Placer::reserve(const std::string& url) {
    m_reserved.insert(key(url));
}

void Placer::spare(const std::string& url) {
    m_spared.insert(key(url));
}

bool Placer::isReserved(const std::string& url) const {
    return m_reserved.contains(key(url));
}

bool Placer::isItself(const std::string& url, const std::optional<std::string>& besides) const {
    if (!besides) return false;
    std::string storeA, storeB;
    return isItselfStandard(standard(url, storeA), standard(*besides, storeB));
}

bool Placer::isItselfStandard(const std::string& a, const std::string& b) const {
    if (a == b) return true;
    // Another letter case names the item itself only where the volume ignores case; there
    // both names lead to one file. On a volume that keeps case they are two different files.
    if (a.size() != b.size() && (isAscii(a) || isAscii(b))) return false;
    if (key(a) != key(b)) return false;
    const auto ia = identity(a);
    const auto ib = identity(b);
    return ia && ib && ia->dev == ib->dev && ia->ino == ib->ino;
}

bool Placer::existsOnDisk(const std::string& url) {
    // Nothing is created while a plan is built, so a folder found missing stays missing and
    // the names inside it need no look of their own.
    const std::string_view folder = path::parentView(url);
    if (!m_lastFolder || m_lastFolder->first != folder) {
        const std::string path(folder);
        auto known = m_folderExists.find(path);
        if (known == m_folderExists.end()) {
            struct stat st {};
            known = m_folderExists.emplace(path, lstat(path.c_str(), &st) == 0 || errno != ENOENT).first;
        }
        m_lastFolder = *known;
    }
    if (!m_lastFolder->second) return false;
    struct stat st {};
    return lstat(url.c_str(), &st) == 0;
}

bool Placer::taken(const std::string& url, const std::optional<std::string>& besides) {
    if (isItself(url, besides)) return false;
    if (isReserved(url)) return true;
    return existsOnDisk(url);
}

std::string Placer::unique(const std::string& url, const std::optional<std::string>& besides) {
    if (!taken(url, besides)) return url;
    const std::string folder = path::deletingLastComponent(path::standardize(url));
    const auto [base, ext] = baseAndExt(path::lastComponent(url));
    const std::string memoKey = TextKey::lower(folder) + '\0' + base + '\0' + ext;
    const auto memo = m_nextNumber.find(memoKey);
    long long n = memo == m_nextNumber.end() ? 2 : memo->second;
    // Numbers below the remembered one were all taken, except that one of them may be the
    // item itself, already carrying a numbered name in this folder: it keeps that name.
    if (besides && n > 2 && path::deletingLastComponent(path::standardize(*besides)) == folder) {
        if (auto own = numberOf(path::lastComponent(*besides), base, ext); own && *own < n) return *besides;
    }
    for (;; ++n) {
        const std::string candidate = path::appending(folder, numbered(base, ext, n));
        if (isItself(candidate, besides) || (!isReserved(candidate) && !existsOnDisk(candidate))) {
            m_nextNumber[memoKey] = n + 1;
            return candidate;
        }
    }
}

std::optional<std::string> Placer::destinationProblem(const std::string& folder) {
    // Asked for every item, nearly always of a folder asked before in the same spelling.
    if (auto it = m_destinationByPath.find(folder); it != m_destinationByPath.end()) return it->second;
    const std::string k = key(folder);
    if (auto it = m_destinationCache.find(k); it != m_destinationCache.end()) {
        m_destinationByPath.emplace(folder, it->second);
        return it->second;
    }
    ++m_destinationChecks;
    std::optional<std::string> problem;
    const FolderCheck check = Safety::check(folder);
    if (check.isProtected())
        problem = check.message();
    else
        problem = Guard::refusal(path::appending(folder, "item"), m_settings.protectionRoots);
    m_destinationCache.emplace(k, problem);
    m_destinationByPath.emplace(folder, problem);
    return problem;
}

std::string Placer::realFolder(const std::string& folder) {
    const std::string& root = m_settings.root;
    if (folder == root || !folder.starts_with(root) || (root != "/" && folder[root.size()] != '/'))
        return folder;
    if (auto it = m_realFolders.find(folder); it != m_realFolders.end()) return it->second;
    // Down from the root, one component at a time, until a link or a missing folder.
    std::string current = root;
    size_t at = root.size() == 1 ? 1 : root.size() + 1;
    while (at <= folder.size()) {
        size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        const std::string next = path::appending(current, std::string_view(folder).substr(at, end - at));
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) break; // missing: made where the folders above lead
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            if (stat(next.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
                break; // not a way into a folder
            current = path::resolvingSymlinks(next);
        } else {
            current = next;
        }
        at = end + 1;
    }
    std::string real = at <= folder.size() ? path::appending(current, folder.substr(at)) : current;
    m_realFolders.emplace(folder, real);
    return real;
}

std::optional<std::string> Placer::blockedFolder(const std::string& folder) {
    if (auto it = m_blockedFolders.find(folder); it != m_blockedFolders.end()) return it->second;
    std::optional<std::string> reason;
    for (std::string p = folder; !p.empty() && p != "/"; p = path::deletingLastComponent(p)) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue; // to be made, inside what is above
            break;                                             // unreadable: the run will say why
        }
        struct stat target {};
        if (S_ISDIR(st.st_mode) ||
            (S_ISLNK(st.st_mode) && stat(p.c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
            break;
        reason = curlyQuoted(path::lastComponent(p)) + " in " +
                 curlyQuoted(Planner::display(path::deletingLastComponent(p), m_settings.root)) + kNotAFolder;
        break;
    }
    m_blockedFolders.emplace(folder, reason);
    return reason;
}

namespace {

// What a relative link's text leads to from a folder that may not exist yet (the run makes
// the missing folders inside the nearest existing one, empty): absent when it would lead
// into one of those new folders, or to nothing.
std::optional<std::pair<dev_t, ino_t>> leadsTo(const std::string& folder, std::string_view text) {
    std::string existing = folder;
    std::deque<std::string> missing;
    struct stat st {};
    while (existing != "/" && !existing.empty() && lstat(existing.c_str(), &st) != 0) {
        missing.push_front(path::lastComponent(existing));
        existing = path::deletingLastComponent(existing);
    }
    std::string rest;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(at, end - at);
        if (!missing.empty() && piece == "..")
            missing.pop_back();
        else if (!missing.empty() && !piece.empty() && piece != ".")
            missing.emplace_back(piece);
        else if (missing.empty() && !piece.empty() && piece != ".") {
            rest = std::string(text.substr(at)); // the disk resolves the rest, as the link would
            break;
        }
        at = end + 1;
    }
    if (!missing.empty()) return std::nullopt;
    const std::string target = rest.empty() ? existing : path::appending(existing, rest);
    if (::stat(target.c_str(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

} // namespace

std::optional<std::string> Placer::brokenByMove(const FileItem& item, const std::string& folder) {
    if (!item.isSymlink) return std::nullopt;
    const auto text = ItemChecks::linkText(item.url);
    if (!text || text->empty() || text->front() == '/') return std::nullopt;
    std::optional<std::pair<dev_t, ino_t>> now;
    if (struct stat st{}; ::stat(item.url.c_str(), &st) == 0) now = std::pair{st.st_dev, st.st_ino};
    if (leadsTo(folder, *text) == now) return std::nullopt;
    const std::string shown = path::isValidUtf8(*text) ? " " + curlyQuoted(*text) : std::string();
    return "Its relative link" + shown + " wouldn\u2019t lead to the same place from " +
           curlyQuoted(Planner::display(folder, m_settings.root)) + ", so it stays where it is";
}

std::optional<std::string> Placer::volumeOf(const std::string& folder) {
    const std::string k = path::standardize(folder);
    if (auto it = m_volumes.find(k); it != m_volumes.end()) return it->second;
    // The folder may not exist yet: the executor creates it inside the nearest existing one.
    std::optional<std::string> volume;
    std::string p = k;
    for (;;) {
        struct stat st {};
        if (stat(p.c_str(), &st) == 0) {
            volume = std::to_string(static_cast<unsigned long long>(st.st_dev));
            break;
        }
        if (p == "/" || p.empty()) break;
        p = path::deletingLastComponent(p);
    }
    m_volumes.emplace(k, volume);
    return volume;
}

bool Placer::onAnotherVolume(const FileItem& item, const std::string& targetFolder) {
    std::optional<std::string> own = item.volumeID;
    if (!own) own = volumeOf(path::deletingLastComponent(item.url));
    const auto target = volumeOf(targetFolder);
    // When either volume cannot be told, the refusal stands: moving could need the Trash.
    return !own || !target || *own != *target;
}

std::optional<std::string> Placer::resolveExtras(PlanItem& item) {
    // Copies and archives are made from the item where it is now, before it moves: a folder
    // copied into itself would have to contain its own copy, and an archive written inside
    // the folder it reads would be read while it grows.
    auto insideItself = [&](const std::string& target) {
        return item.item.isDirectory &&
               Safety::isUnder(TextKey::lower(path::standardize(path::deletingLastComponent(target))),
                               TextKey::lower(path::standardize(item.item.url)));
    };
    // Like a move, a copy or an archive lands where a folder reached through a link leads.
    auto real = [&](std::string& target) {
        const std::string folder = path::standardize(path::deletingLastComponent(target));
        const std::string realOne = realFolder(folder);
        if (realOne != folder) target = path::appending(realOne, path::lastComponent(target));
    };
    if (item.copyTo) {
        real(*item.copyTo);
        if (insideItself(*item.copyTo)) return std::string(kCopyRefused) + kCopyIntoItself;
        if (auto problem = destinationProblem(path::deletingLastComponent(*item.copyTo)))
            return kCopyRefused + *problem;
        if (auto blocked = blockedFolder(path::deletingLastComponent(*item.copyTo)))
            return kCopyRefused + *blocked;
        item.copyTo = unique(*item.copyTo, std::nullopt);
        reserve(*item.copyTo);
    }
    if (item.compressTo) {
        real(*item.compressTo);
        if (insideItself(*item.compressTo)) return std::string(kZipRefused) + kZipIntoItself;
        if (auto problem = destinationProblem(path::deletingLastComponent(*item.compressTo)))
            return kZipRefused + *problem;
        if (auto blocked = blockedFolder(path::deletingLastComponent(*item.compressTo)))
            return kZipRefused + *blocked;
        item.compressTo = unique(*item.compressTo, std::nullopt);
        reserve(*item.compressTo);
    }
    return std::nullopt;
}

const std::string& Placer::placedName(const Candidate& c) {
    // A name that would leave the folder it is placed in (or hold a NUL, which cuts a path
    // short in every system call) is no name; the item keeps its own.
    const std::string& name = c.name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return c.item.item.name;
    return name;
}

bool Placer::staysWhereItIs(const Candidate& c) {
    std::string storeFolder, storeUrl;
    return staysWhereItIs(c, standard(c.targetFolder, storeFolder), standard(c.item.item.url, storeUrl));
}

bool Placer::staysWhereItIs(const Candidate& c, const std::string& targetFolder, const std::string& here) {
    if (c.trash) return false;
    if (!c.placing) return true;
    if (placedName(c) != c.item.item.name) return false;
    return isSameFolder(targetFolder, path::parentView(here));
}

bool Placer::leavesUntouched(const Candidate& c) {
    return !c.item.copyTo && !c.item.compressTo && c.item.addTags.empty() && staysWhereItIs(c);
}

Placer::Outcome Placer::place(const Candidate& candidate) {
    Candidate copy = candidate;
    return place(std::move(copy));
}

Placer::Outcome Placer::place(Candidate&& c) {
    PlanItem& item = c.item;
    const FileItem& fi = item.item;

    auto inPlace = [&]() -> Outcome {
        if (!item.copyTo && !item.compressTo && item.addTags.empty()) return AlreadyInPlace{};
        if (auto reason = resolveExtras(item)) return Refused{*reason};
        return std::move(item);
    };

    if (c.trash) {
        if (auto reason = resolveExtras(item)) return Refused{*reason};
        return std::move(item);
    }
    // Both paths are nearly always standard already (the scan's paths, the patterns' folders).
    std::string storeTarget, storeHere;
    const std::string& targetFolder = standard(c.targetFolder, storeTarget);
    const std::string& here = standard(fi.url, storeHere);
    if (staysWhereItIs(c, targetFolder, here)) return inPlace();

    if (&placedName(c) != &c.name) c.name = fi.name;
    const std::string folder = realFolder(targetFolder);
    // Standard too: a standard folder and a name that is one component.
    std::string target = path::appending(folder, c.name);

    if (fi.isDirectory && Safety::isUnder(TextKey::lower(folder), TextKey::lower(here)))
        return Refused{kIntoItself};
    if (c.name.size() > kMaxNameBytes) return Refused{kNameTooLong};
    if (target.size() > kMaxPathBytes) return Refused{kPathTooLong};
    if (auto problem = destinationProblem(folder)) return Refused{kDestinationRefused + *problem};
    if (auto blocked = blockedFolder(folder)) return Refused{*blocked};
    // Moving to another volume copies and then trashes the original; where that failed for
    // want of a Trash, it would fail again. A move within the volume needs no Trash.
    if (!m_settings.cantMove.empty() && m_settings.cantMove.contains(Paths::canonical(fi.url)) &&
        onAnotherVolume(fi, folder))
        return Refused{kNoTrashLastTime};
    if (!isSameFolder(folder, path::parentView(here)))
        if (auto broken = brokenByMove(fi, folder)) return Refused{*broken};

    // The target's key serves the clash test and the reservation alike.
    std::string targetKey = keyOfStandard(target);
    if (!isItselfStandard(target, here) && (m_reserved.contains(targetKey) || existsOnDisk(target))) {
        auto keepBoth = [&] {
            target = unique(target, fi.url);
            item.note = "renamed to " + curlyQuoted(path::lastComponent(target)) + " to keep both";
        };
        const std::string shownFolder = Planner::display(folder, m_settings.root);
        switch (m_settings.onClash) {
        case ClashPolicy::skip:
            return Refused{"An item named " + curlyQuoted(path::lastComponent(target)) + " is already in " +
                           curlyQuoted(shownFolder)};
        case ClashPolicy::keepBoth:
            keepBoth();
            break;
        case ClashPolicy::replaceIfOlder:
            if ((m_settings.automatic && !m_settings.allowTrash) || m_reserved.contains(targetKey) ||
                m_spared.contains(targetKey) || isSpecialFile(target)) {
                // Nothing goes to the Trash without the user, and neither an item planned in
                // this same tidy nor one spared is ever replaced: the first may be moving on
                // (the newcomer would be carried off in its stead), the others are the user's
                // to keep. Nor is a pipe, socket or device, which a program expects at its place.
                keepBoth();
                break;
            }
            if (auto inTheWay = FileItem::read(target, false);
                inTheWay && (!inTheWay->isDirectory || inTheWay->isPackage) && inTheWay->dateModified &&
                fi.dateModified && *inTheWay->dateModified < *fi.dateModified) {
                item.replaces = target;
                item.note = "replaces an older " + curlyQuoted(path::lastComponent(target)) +
                            " (it goes to the Trash)";
                break;
            }
            return Refused{"A newer or equal " + curlyQuoted(path::lastComponent(target)) +
                           " is already in " + curlyQuoted(shownFolder)};
        }
        targetKey = key(target); // kept both: the target has a new name
    }
    if (std::string_view(target).substr(target.rfind('/') + 1).size() > kMaxNameBytes)
        return Refused{kNumberedTooLong};

    item.moveTo = target;
    m_reserved.insert(std::move(targetKey));
    if (auto reason = resolveExtras(item)) return Refused{*reason};
    return std::move(item);
}

} // namespace sorv
