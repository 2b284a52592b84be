#include "engine/Scanner.h"

#include "model/FolderPattern.h"
#include "model/Guard.h"
#include "model/IgnoreList.h"
#include "model/Profile.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "platform/Packages.h"
#include "values/NameOrder.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fts.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace sorv::Scanner {

namespace {

std::string lowerExt(std::string_view name) {
    return TextKey::lower(path::pathExtension(name));
}

bool isPackageDirectoryName(std::string_view name) {
    const std::string ext = lowerExt(name);
    return !ext.empty() && Packages::isPackageExtension(ext);
}

// A pipe, a socket or a device: programs find it by its place, and moving it would cut
// them off (a socket's listener keeps listening at the old path).
bool isSpecialMode(mode_t mode) {
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

bool isLibraryName(std::string_view name) {
    const std::string ext = lowerExt(name);
    return !ext.empty() && Packages::libraryPackages().contains(ext);
}

/// What the walk needs to know about the setup, worked out once.
struct Context {
    const Profile& profile;
    const IgnoreList& ignore;
    std::string root;         // the source folder as given, "~" expanded, standardized
    std::string rootResolved; // the same with links resolved
    std::string destination;  // the destination folder, standardized, links resolved
    bool destinationInside = false;
    std::unordered_set<std::string> outputNames;
    std::vector<std::string> ownData = Safety::ownDataFolders();

    // The resolved form of a path below the root. The walk never follows a link, so every
    // folder below the root is a real folder and only the root itself needs resolving.
    std::string resolved(const std::string& p) const {
        if (p == root) return rootResolved;
        return path::appending(rootResolved, std::string_view(p).substr(root.size() + (root == "/" ? 0 : 1)));
    }

    // The quiet skips every listing applies to a plain folder: output folders of the setup
    // and dated output folders directly in the destination, and a destination inside the source.
    bool isOwnOutput(const std::string& folderPath, const std::string& name) const {
        const std::string own = resolved(folderPath);
        if (path::deletingLastComponent(own) == destination) {
            if (outputNames.contains(TextKey::lower(name))) return true;
            if (name.starts_with("Tidied ")) return true;
        }
        return destinationInside && own == destination;
    }

    // An engine's data folder is never entered: one line says why, instead of one per file.
    bool isOwnData(const std::string& folderPath) const {
        if (ownData.empty()) return false;
        const std::string own = resolved(folderPath);
        for (const auto& data : ownData)
            if (Safety::isSame(own, data)) return true;
        return false;
    }
};

struct Listing {
    std::vector<std::string> candidates;
    std::vector<SkippedItem> skipped;
    int quiet = 0;
    // Every path met, so that questions about an item's siblings need no look at the disk;
    // absent when the listing stopped early and some folder was not listed whole.
    std::optional<Safety::Listed> met = Safety::Listed{};
};

void listFlat(const Context& ctx, const std::function<bool()>& isCancelled, Listing& out) {
    DIR* dir = opendir(ctx.root.c_str());
    if (!dir) throw fileErrorFromErrno(errno, ctx.root, FileAccess::read);
    struct Entry {
        std::string path;
        size_t nameAt = 0; // where the name starts in `path`
        bool isDirectory = false;
        bool isSpecial = false;
    };
    std::vector<Entry> entries;
    errno = 0;
    while (dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string p = path::appending(ctx.root, name);
        bool isDir = e->d_type == DT_DIR;
        bool special =
            e->d_type == DT_FIFO || e->d_type == DT_SOCK || e->d_type == DT_CHR || e->d_type == DT_BLK;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            const bool known = lstat(p.c_str(), &st) == 0;
            isDir = known && S_ISDIR(st.st_mode);
            special = known && isSpecialMode(st.st_mode);
        }
        const size_t nameAt = p.size() - name.size();
        entries.push_back({std::move(p), nameAt, isDir, special});
        errno = 0;
    }
    const int listError = errno;
    closedir(dir);
    if (listError) throw fileErrorFromErrno(listError, ctx.root, FileAccess::read);

    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const Entry& e : entries) {
        names.push_back(std::string_view(e.path).substr(e.nameAt));
        if (Safety::isInProgressName(e.path)) out.met->insert(e.path);
    }
    for (const size_t i : NameOrder::of(names, Planner::userLocaleId())) {
        if (isCancelled && isCancelled()) break;
        Entry& e = entries[i];
        const std::string_view name = names[i];
        if (!path::isValidUtf8(name)) {
            out.skipped.push_back({std::move(e.path), kBadNameReason});
            continue;
        }
        const bool plainFolder = e.isDirectory && !isPackageDirectoryName(name);
        if (plainFolder && ctx.isOwnOutput(e.path, std::string(name))) {
            ++out.quiet;
            continue;
        }
        if (ctx.ignore.ignores(e.path))
            out.skipped.push_back({std::move(e.path), kIgnoredReason});
        else if (e.isSpecial)
            out.skipped.push_back({std::move(e.path), kSpecialFileReason});
        else
            out.candidates.push_back(std::move(e.path));
    }
}

void listRecursive(const Context& ctx, const std::function<bool()>& isCancelled, Listing& out) {
    std::string rootCopy = ctx.root;
    char* const roots[] = {rootCopy.data(), nullptr};
    // Physical walk (links are entries, never followed) without changing the working folder;
    // only a source folder given through a link is followed, as the flat listing does.
    FTS* fts = fts_open(roots, FTS_PHYSICAL | FTS_COMFOLLOW | FTS_NOCHDIR, nullptr);
    if (!fts) return;
    std::vector<std::pair<std::string, int>> unreadable;
    while (FTSENT* e = fts_read(fts)) {
        if (e->fts_level == 0) {
            if (e->fts_info == FTS_DNR || e->fts_info == FTS_ERR)
                unreadable.emplace_back(e->fts_path, e->fts_errno);
            continue;
        }
        if (e->fts_info == FTS_DP) continue;
        if (isCancelled && isCancelled()) {
            out.met.reset();
            break;
        }
        const std::string p = e->fts_path;
        if (Safety::isInProgressName(p)) out.met->insert(p);
        const std::string name = e->fts_name;
        if (e->fts_info == FTS_DNR || e->fts_info == FTS_ERR) {
            // Reported again after the folder was met: it could not be opened.
            unreadable.emplace_back(p, e->fts_errno);
            continue;
        }
        const bool isDir = e->fts_info == FTS_D;
        if (!path::isValidUtf8(name)) {
            if (isDir) fts_set(fts, e, FTS_SKIP);
            out.skipped.push_back({p, kBadNameReason});
            continue;
        }
        if (!isDir || isPackageDirectoryName(name)) {
            if (isDir) fts_set(fts, e, FTS_SKIP); // a package is one item; its insides are never listed
            if (ctx.ignore.ignores(p))
                out.skipped.push_back({p, kIgnoredReason});
            else if (e->fts_info == FTS_DEFAULT && e->fts_statp && isSpecialMode(e->fts_statp->st_mode))
                out.skipped.push_back({p, kSpecialFileReason});
            else
                out.candidates.push_back(p);
            continue;
        }
        // A plain folder is never an item; it is entered unless a check prunes it.
        bool prune = true;
        if (ctx.isOwnOutput(p, name) || ctx.ignore.ignores(p) ||
            (name.starts_with(".") && ctx.profile.options.skipHiddenFiles)) {
            ++out.quiet;
        } else if (isLibraryName(name)) {
            out.skipped.push_back({p, kLibraryReason});
        } else if (ctx.isOwnData(p)) {
            out.skipped.push_back({p, std::string("Protected: ") + Guard::kOwnDataFolder});
        } else {
            prune = false;
        }
        if (prune) fts_set(fts, e, FTS_SKIP);
    }
    fts_close(fts);
    for (const auto& [p, err] : unreadable) {
        if (ctx.resolved(p) == ctx.rootResolved) continue;
        out.skipped.push_back({p, isPermissionError(err) ? kNoPermissionReason : kCantOpenReason});
    }
}

// The skip reasons of the readable, text-safe items, worked out on all cores: without the
// listing at hand, looking for a download's sibling files costs three lookups on disk per item.
std::vector<std::optional<Safety::SkipReason>> skipReasons(const std::vector<std::optional<FileItem>>& facts,
                                                           const SorvOptions& options,
                                                           const Safety::Listed* listed) {
    constexpr std::size_t kChunk = 256;
    std::vector<std::optional<Safety::SkipReason>> out(facts.size());
    const std::size_t chunks = (facts.size() + kChunk - 1) / kChunk;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t c; (c = next.fetch_add(1)) < chunks;) {
            const std::size_t end = std::min(facts.size(), (c + 1) * kChunk);
            for (std::size_t i = c * kChunk; i < end; ++i) // each slot is written by one thread only
                if (facts[i] && facts[i]->hasTextSafeNames())
                    out[i] = Safety::skipReason(*facts[i], options, listed);
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(chunks, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    return out;
}

} // namespace

ScanResult scan(const Profile& profile, const IgnoreList& ignore, const std::function<bool()>& isCancelled,
                std::vector<std::string>* quietItems) {
    const std::string root = path::standardize(path::expandTilde(profile.sourcePath));
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw SorvError::missingFolder(root);
    // Every item's path would carry the same bad bytes into the journal: refuse the folder
    // once instead of blaming each item's own name.
    if (!path::isValidUtf8(root)) throw SorvError::protectedFolder(kBadFolderPathMessage);
    if (DIR* probe = opendir(root.c_str())) {
        closedir(probe);
    } else {
        const int err = errno;
        if (isPermissionError(err)) throw SorvError::noAccess(root);
        throw fileErrorFromErrno(err, root, FileAccess::read);
    }

    Context ctx{profile,
                ignore,
                root,
                path::resolvingSymlinks(root),
                path::resolvingSymlinks(path::standardize(profile.destinationURL())),
                false,
                outputFolderNames(profile)};
    const std::string destLower = TextKey::lower(ctx.destination);
    const std::string rootLower = TextKey::lower(ctx.rootResolved);
    ctx.destinationInside = ctx.destination != ctx.rootResolved &&
                            (destLower == rootLower || destLower.starts_with(rootLower + "/"));

    Listing listing;
    if (profile.options.includeSubfolders)
        listRecursive(ctx, isCancelled, listing);
    else
        listFlat(ctx, isCancelled, listing);

    ScanResult result;
    result.skipped = std::move(listing.skipped);
    result.quietSkipped = listing.quiet;
    auto facts = FileItem::readAll(listing.candidates);
    const auto skips = skipReasons(facts, profile.options, listing.met ? &*listing.met : nullptr);
    listing.met.reset();
    for (size_t i = 0; i < facts.size(); ++i) {
        auto& item = facts[i];
        if (!item) {
            result.skipped.push_back({listing.candidates[i], kUnreadableReason});
            continue;
        }
        if (!item->hasTextSafeNames()) {
            result.skipped.push_back({listing.candidates[i], kBadNameReason});
            continue;
        }
        if (const auto& skip = skips[i]) {
            if (skip->quiet) {
                ++result.quietSkipped;
                if (quietItems) quietItems->push_back(listing.candidates[i]);
            } else
                result.skipped.push_back({listing.candidates[i], skip->reason});
            continue;
        }
        result.items.push_back(std::move(*item));
    }
    return result;
}

std::unordered_set<std::string> outputFolderNames(const Profile& profile) {
    std::unordered_set<std::string> names;
    for (const auto& rule : profile.rules) {
        for (const auto& action : rule.actions) {
            if (action.kind != ActionKind::move && action.kind != ActionKind::copy &&
                action.kind != ActionKind::compress)
                continue;
            std::string_view value = TextKey::trimBlanks(action.value);
            // Only "~" and "~/…" as written lead to the home folder; "~Old" (or "/~/x") is a
            // folder below the root like any other.
            if (value == "~" || value.starts_with("~/")) continue;
            while (value.starts_with('/'))
                value.remove_prefix(1);
            const size_t slash = value.find('/');
            const std::string_view first = value.substr(0, slash);
            if (first.empty()) continue;
            if (first.find("{kind}") != std::string_view::npos) {
                for (FileKind kind : allFileKinds) {
                    std::string piece(first);
                    for (size_t at; (at = piece.find("{kind}")) != std::string::npos;)
                        piece.replace(at, 6, folderName(kind));
                    names.insert(TextKey::lower(piece));
                }
            } else if (first.find('{') == std::string_view::npos) {
                names.insert(TextKey::lower(first));
            }
        }
    }
    return names;
}

std::vector<std::string> sortedByName(std::vector<std::string> urls) {
    std::vector<std::string> names;
    names.reserve(urls.size());
    for (const auto& url : urls)
        names.push_back(path::lastComponent(url));
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::string> sorted;
    sorted.reserve(urls.size());
    for (const size_t i : NameOrder::of(views, Planner::userLocaleId()))
        sorted.push_back(std::move(urls[i]));
    return sorted;
}

bool isPermissionError(int errnoValue) {
    return errnoValue == EPERM || errnoValue == EACCES;
}

bool isPermissionError(const std::exception& error) {
    if (const auto* fe = dynamic_cast<const FileError*>(&error)) {
        if (fe->domain() == FileError::Domain::posix) return isPermissionError(fe->code());
        if (fe->code() == FileError::fileReadNoPermission || fe->code() == FileError::fileWriteNoPermission)
            return true;
        return fe->underlyingPosix() && isPermissionError(*fe->underlyingPosix());
    }
    if (const auto* se = dynamic_cast<const std::system_error*>(&error)) {
        const auto& c = se->code();
        return c == std::errc::permission_denied || c == std::errc::operation_not_permitted;
    }
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return isPermissionError(inner);
    } catch (...) {
    }
    return false;
}

} // namespace sorv::Scanner
