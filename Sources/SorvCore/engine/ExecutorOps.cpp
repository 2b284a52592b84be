// The single file operations of the executor and the checks it shares with the undoer.

#include "engine/Executor.h"
#include "journal/Store.h"
#include "model/EngineErrors.h"
#include "model/FileItem.h"
#include "model/Paths.h"
#include "platform/CaseRename.h"
#include "platform/FileCopy.h"
#include "platform/FileOps.h"
#include "platform/Hashing.h"
#include "platform/ItemChecks.h"
#include "platform/Tags.h"
#include "platform/Trash.h"
#include "platform/Zip.h"
#include "values/Json.h"
#include "values/PathText.h"
#include "values/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

namespace {

constexpr size_t kNameMax = 255;

FileError occupied(const std::string& dst) {
    return FileError(FileError::fileWriteFileExists, dst, dst, EEXIST);
}

} // namespace

std::vector<std::string> Executor::readTags(const std::string& p) {
    return Tags::read(p);
}

void Executor::writeTags(const std::string& p, const std::vector<std::string>& tags) {
    Tags::write(p, tags);
}

namespace {

void removeQuietly(const std::string& p) {
    (void)FileCopy::removeItem(p);
}

// The name part of a partial name is cut so the whole name fits.
std::string fittedPartialTail(const std::string& finalName) {
    const size_t fixed = std::string_view(Executor::kPartialPrefix).size() + 36 + 1;
    return std::string(path::utf8Prefix(finalName, kNameMax - fixed));
}

bool isUuidText(std::string_view s) {
    return s.size() == 36 && Uuid::parse(s).has_value();
}

} // namespace

// ---- Temporary names

std::string Executor::partialPath(const std::string& finalPath) {
    return path::appending(path::deletingLastComponent(finalPath),
                           kPartialPrefix + Uuid::random().text() + "-" +
                               fittedPartialTail(path::lastComponent(finalPath)));
}

void Executor::removePartials(const std::string& finalPath) {
    const std::string folder = path::deletingLastComponent(finalPath);
    const std::string tail = fittedPartialTail(path::lastComponent(finalPath));
    const std::string prefix = kPartialPrefix;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> doomed;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 37 + tail.size()) continue;
        const std::string_view uuid = name.substr(prefix.size(), 36);
        if (isUuidText(uuid) && name[prefix.size() + 36] == '-' && name.substr(prefix.size() + 37) == tail)
            doomed.emplace_back(name);
    }
    ::closedir(d);
    for (const auto& name : doomed)
        removeQuietly(path::appending(folder, name));
}

void Executor::removeLeftovers(const RunRecord& run, const std::vector<OpRecord>& ops) {
    // When the run could have been making things: from its start until it was settled.
    const DateTime until = run.finished.value_or(DateTime::now());
    for (const auto& op : ops) {
        if (!op.dst || op.dst->empty()) continue;
        if (op.kind != OpKind::move && op.kind != OpKind::copy && op.kind != OpKind::zip) continue;
        removePartials(*op.dst);
        // Only a move whose result never reached the journal (still planned, or settled
        // as skipped because its original is still there) can have left its copy behind.
        if (op.kind != OpKind::move || (op.state != OpState::planned && op.state != OpState::skipped))
            continue;
        (void)CaseRename::recover(op.src, *op.dst);
        struct stat s {
        }, d{};
        if (::lstat(op.src.c_str(), &s) != 0 || ::lstat(op.dst->c_str(), &d) != 0) continue;
        const std::string srcFolder = path::deletingLastComponent(op.src);
        const std::string dstFolder = path::deletingLastComponent(*op.dst);
        struct stat sf {
        }, df{};
        if (::stat(srcFolder.c_str(), &sf) != 0 || ::stat(dstFolder.c_str(), &df) != 0 ||
            sf.st_dev == df.st_dev)
            continue;
        // A copy keeps the original's modification time to the nanosecond; its change
        // time is when it was made (or renamed into place), which for an item the user
        // already had there lies before the run.
        if ((s.st_mode & S_IFMT) != (d.st_mode & S_IFMT) || s.st_mtim.tv_sec != d.st_mtim.tv_sec ||
            s.st_mtim.tv_nsec != d.st_mtim.tv_nsec)
            continue;
        if (!ItemChecks::changedBetween(*op.dst, run.started, until)) continue;
        if (ItemChecks::sameTree(op.src, *op.dst)) removeQuietly(*op.dst);
    }
}

namespace {

// The folder came into being between the two dates (with the margin of `changedBetween`
// for coarser clocks); a file system that keeps no birth time cannot tell, and counts.
bool bornBetween(const std::string& folder, DateTime from, DateTime until) {
    struct statx sx {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0) return false;
    if (!(sx.stx_mask & STATX_BTIME)) return true;
    timespec born{};
    born.tv_sec = sx.stx_btime.tv_sec;
    born.tv_nsec = sx.stx_btime.tv_nsec;
    const DateTime at = DateTime::fromTimespec(born);
    return at >= from.adding(-2) && at <= until.adding(2);
}

} // namespace

void Executor::clearInterrupted(Store& store, const std::string& runID) {
    const auto run = store.run(runID);
    if (!run || run->status != RunStatus::interrupted) return;
    const std::vector<OpRecord> ops = store.ops(runID);
    removeLeftovers(*run, ops);
    const DateTime until = run->finished.value_or(DateTime::now());
    std::vector<OpUpdate> removed;
    for (auto op = ops.rbegin(); op != ops.rend(); ++op) {
        if (op->kind != OpKind::mkdir || op->state != OpState::done) continue;
        // rmdir takes only an empty folder: whatever arrived in it meanwhile keeps it.
        if (bornBetween(op->src, run->started, until) && ::rmdir(op->src.c_str()) == 0)
            removed.push_back(opResult(op->id, OpState::undone));
    }
    try {
        store.update(removed);
    } catch (const std::exception&) {
    }
}

// ---- Checks

const std::vector<std::string>& Executor::junkNames() {
    static const std::vector<std::string> names{".DS_Store", "Icon\r", ".localized"};
    return names;
}

bool Executor::isEffectivelyEmpty(const std::string& p) {
    DIR* d = ::opendir(p.c_str());
    if (!d) return false;
    bool empty = true;
    const auto& junk = junkNames();
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (std::find(junk.begin(), junk.end(), name) == junk.end()) {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}

std::string Executor::friendly(const std::exception& error) {
    if (const auto* s = dynamic_cast<const SorvError*>(&error)) return s->errorDescription();
    const auto* f = dynamic_cast<const FileError*>(&error);
    if (!f || f->domain() != FileError::Domain::file) return error.what();
    switch (f->code()) {
    case FileError::fileNoSuchFile:
    case FileError::fileReadNoSuchFile:
        return "The item couldn’t be found. It may have been moved or deleted.";
    case FileError::fileLocking:
        return "The item is locked or in use.";
    case FileError::fileReadNoPermission:
    case FileError::fileWriteNoPermission:
        return "Sorvane File isn’t allowed to change this item. Check its permissions.";
    case FileError::fileWriteFileExists:
        return "An item with this name is already there.";
    case FileError::fileWriteOutOfSpace:
        return "There isn’t enough free space on the disk.";
    case FileError::fileWriteVolumeReadOnly:
        return "The disk is read-only.";
    default:
        return error.what();
    }
}

std::string Executor::friendly(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return friendly(e);
    } catch (...) {
        return "Something went wrong.";
    }
}

std::optional<std::string> Executor::volume(const std::string& folder) {
    {
        std::lock_guard guard(m_cacheLock);
        if (auto it = m_volumeCache.find(folder); it != m_volumeCache.end()) return it->second;
    }
    std::string p = folder;
    while (!FileOps::existsFollowing(p) && p != "/" && !p.empty())
        p = path::deletingLastComponent(p);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    const std::string answer = std::to_string(static_cast<unsigned long long>(st.st_dev));
    std::lock_guard guard(m_cacheLock);
    if (m_volumeCache.size() > 5000) m_volumeCache.clear();
    m_volumeCache[folder] = answer;
    return answer;
}

// ---- Operations

Executor::Performed Executor::perform(const NewOp& op, const ItemChecks::Status* source) {
    switch (op.kind) {
    case OpKind::mkdir:
        if (::mkdir(op.src.c_str(), 0777) != 0) throw fileErrorFromErrno(errno, op.src, FileAccess::write);
        return {};
    case OpKind::move:
        return op.dst ? move(op.src, *op.dst, source) : Performed{};
    case OpKind::copy:
        return op.dst ? copyItem(op.src, *op.dst) : Performed{};
    case OpKind::zip:
        return op.dst ? zip(op.src, *op.dst) : Performed{};
    case OpKind::tag:
        return tag(op.src, op.dst);
    case OpKind::trash:
        return trash(op.src);
    case OpKind::trashEmpty:
        return trashEmptyFolder(op.src);
    }
    return {};
}

Executor::Performed Executor::move(const std::string& src, const std::string& dst,
                                   const ItemChecks::Status* known) {
    // The one look at the source before it moves (the caller's, when it already looked).
    // Nothing there (a link whose target is gone is still an item) means nothing to move.
    const std::optional<ItemChecks::Status> source = known ? std::optional(*known) : ItemChecks::status(src);
    if (!source) throw SorvError::missingItem(src);
    const std::string dstFolder = path::deletingLastComponent(dst);
    bool sameVolume = true;
    if (volumeOverride) {
        sameVolume = volumeOverride(src, dstFolder);
    } else {
        const auto a = volume(path::deletingLastComponent(src));
        const auto b = volume(dstFolder);
        sameVolume = !(a && b && *a != *b);
    }
    if (!sameVolume) return moveAcross(src, dst);
    // The rename never replaces: an occupied target refuses it, with nothing done.
    try {
        FileOps::rename(src, dst);
        return {std::nullopt, std::nullopt, source->identity};
    } catch (const FileError& e) {
        if (FileOps::isOccupied(e)) {
            if (ItemChecks::isSameFile(src, dst)) return caseOnlyRename(src, dst);
            throw occupied(dst);
        }
        if (!FileOps::isCrossDevice(e)) throw;
    }
    return moveAcross(src, dst);
}

Executor::Performed Executor::moveAcross(const std::string& src, const std::string& dst) {
    if (FileOps::exists(dst)) {
        if (ItemChecks::isSameFile(src, dst)) return caseOnlyRename(src, dst);
        throw occupied(dst);
    }
    const std::string dstFolder = path::deletingLastComponent(dst);

    // Another disk: copy under a temporary name, verify, make it durable, give it its
    // name, and only then let the original go.
    if (FileCopy::isSpecialFile(src)) throw FileCopy::specialFileError(src);
    const std::string partial = partialPath(dst);
    try {
        FileCopy::copy(src, partial);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    if (!ItemChecks::sameContent(src, partial)) {
        removeQuietly(partial);
        throw FileError(
            FileError::fileWriteUnknown, dst, dst, std::nullopt,
            "The copy on the other disk didn’t match the original, so the original was left in place.");
    }
    try {
        FileOps::rename(partial, dst);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    try {
        FileCopy::syncFolder(dstFolder);
    } catch (...) {
        removeQuietly(dst);
        throw;
    }
    std::optional<std::string> trashed;
    try {
        trashed = trashItem ? trashItem(src) : std::optional<std::string>(Trash::trashItem(src));
    } catch (...) {
        removeQuietly(dst);
        throw SorvError::noTrash(path::lastComponent(src));
    }
    return {std::nullopt, "cross:" + trashed.value_or(""), std::nullopt};
}

Executor::Performed Executor::caseOnlyRename(const std::string& src, const std::string& dst) {
    CaseRename::rename(src, dst);
    return {};
}

Executor::Performed Executor::copyItem(const std::string& src, const std::string& dst) {
    if (FileOps::exists(dst)) throw occupied(dst);
    const std::string partial = partialPath(dst);
    try {
        FileCopy::copy(src, partial);
        FileOps::rename(partial, dst);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    return {};
}

Executor::Performed Executor::tag(const std::string& src, const std::optional<std::string>& dst) {
    std::vector<std::string> adding;
    if (dst) {
        try {
            const Json j = json::parse(*dst);
            if (j.is_array())
                for (const auto& t : j)
                    if (t.is_string()) adding.push_back(t.get<std::string>());
        } catch (const std::exception&) {
            adding.clear();
        }
    }
    auto tags = readTags(src);
    for (const auto& t : adding)
        if (std::find(tags.begin(), tags.end(), t) == tags.end()) tags.push_back(t);
    writeTags(src, tags);
    return {};
}

Executor::Performed Executor::zip(const std::string& src, const std::string& dst) {
    if (FileOps::exists(dst)) throw occupied(dst); // a dangling link counts as occupied too
    const std::string partial = partialPath(dst);
    struct stat st {};
    const bool keepParent =
        ::stat(src.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !ItemChecks::isSymlink(src);
    try {
        Zip::create(src, partial, keepParent);
        FileOps::rename(partial, dst);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    return {};
}

namespace {

// Where a trashed item went, and what it is there: a name in the Trash is taken again by
// the next item of that name once the Trash has been emptied, and only the identity tells
// that item from the one the tidy trashed.
Executor::Performed inTrash(const std::string& trashed) {
    return {Paths::canonical(trashed), std::nullopt, ItemChecks::identity(trashed)};
}

} // namespace

Executor::Performed Executor::trash(const std::string& src) {
    return inTrash(Trash::trashItem(src));
}

Executor::Performed Executor::trashEmptyFolder(const std::string& src) {
    const std::string trashed = Trash::trashItem(src);
    if (isEffectivelyEmpty(trashed)) return inTrash(trashed);
    // Something arrived between the emptiness check and the move into the Trash: the
    // folder goes back, with what arrived, unless its place has been taken meanwhile; it
    // then stays in the Trash with its place recorded, so an undo brings it back.
    try {
        FileOps::rename(trashed, src);
    } catch (const std::exception&) {
        return inTrash(trashed);
    }
    Trash::forget(trashed);
    throw FileError(FileError::fileWriteUnknown, src, src, std::nullopt,
                    "Something arrived in the folder while it was being removed, so it was left in place.");
}

} // namespace sorv
