#include "engine/Undoer.h"

#include "engine/Executor.h"
#include "journal/Store.h"
#include "model/Paths.h"
#include "platform/CaseRename.h"
#include "platform/FileCopy.h"
#include "platform/FileDates.h"
#include "platform/FileOps.h"
#include "platform/ItemChecks.h"
#include "platform/Trash.h"
#include "values/Json.h"
#include "values/PathText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sorv {

namespace {

constexpr size_t kBatchSize = 250;
constexpr int kAttempts = 10;
constexpr int kPlaceAttempts = 20;
constexpr size_t kNameMax = 255;

const char* const kNotWhereLeft =
    "The item isn’t where Sorvane File put it any more. It may have been moved, renamed or deleted since.";
const char* const kTrashedSince =
    "The item was moved to the Trash after this tidy. Undo that first, or drag it out of the Trash.";
const char* const kDifferentItem = "A different item now has this name where Sorvane File put it, so it was "
                                   "left there. If it is the same item, "
                                   "move it back yourself in your file manager.";
const char* const kTrashEmptied =
    "It isn’t in the Trash any more (the Trash may have been emptied). Look for it in the Trash or a backup.";
const char* const kOriginalTaken = "An item with this name is already in the original folder.";
const char* const kCopyBackMismatch = "The copy back didn’t match, so the item was left where it is.";
const char* const kCopyReplaced =
    "The copy isn’t the one Sorvane File made any more (it was replaced or changed), so it was left there.";
const char* const kArchiveReplaced = "The archive isn’t the one Sorvane File made any more (it was replaced "
                                     "or changed), so it was left there.";
const char* const kFolderStillHolds =
    "The folder still holds items of this tidy that weren’t put back, so it stays until they are.";
const char* const kCannotTell =
    "This item was changed after the tidy, and its disk doesn’t record enough to tell whether it is the one "
    "Sorvane File put here, so it was left there. If it is, move it back yourself in your file manager.";
const char* const kResultsNotSaved =
    "But Sorvane File couldn\u2019t save this in its journal: what was put back is worked out from the disk "
    "the next time Sorvane File starts.";
const char* const kCouldntRecord =
    "Sorvane File couldn’t save the undo record, so nothing was put back. Try again in a moment.";

// Whether the identity a move recorded speaks for the item now at `at`: at the move's own
// target it does. Where later runs moved the item on, it does while the item is on the
// disk it was recorded on, since a move within one disk keeps an item's identity (a move
// to another disk makes a new item there, which the record cannot speak for).
bool recordSpeaksFor(const OpRecord& op, const std::string& at, const ItemChecks::Status& now) {
    if (!op.fileID || !op.dst) return false;
    // The same text is the same place: the common case, answered without the disk.
    if (at == *op.dst || Paths::canonical(at) == Paths::canonical(*op.dst)) return true;
    const std::string_view recorded = *op.fileID;
    const size_t colon = recorded.find(':');
    return colon != std::string_view::npos &&
           recorded.substr(0, colon) == std::to_string(static_cast<unsigned long long>(now.device));
}

// What a move's record says of the item now at `at`. `cannotTell`: it has the moved
// file's inode but was written since, on a disk that records nothing else that would tell
// the file from another given its inode.
enum class Verdict { same, different, cannotTell };

Verdict verdictOn(const OpRecord& op, const std::string& at, const ItemChecks::Status& now) {
    if (!recordSpeaksFor(op, at, now)) return Verdict::same;
    switch (ItemChecks::compare(*op.fileID, op.fileSize, now.identity)) {
    case ItemChecks::Sameness::same:
        return Verdict::same;
    case ItemChecks::Sameness::cannotTell: // not known to be another
        return Verdict::cannotTell;
    case ItemChecks::Sameness::otherType:   // a folder or a link where the file was is never it
    case ItemChecks::Sameness::reusedInode: // born after it, whatever its size
        return Verdict::different;
    case ItemChecks::Sameness::otherItem:
        break;
    }
    return op.fileSize && now.identity.size && *op.fileSize == *now.identity.size ? Verdict::same
                                                                                  : Verdict::different;
}

bool counted(OpKind k) {
    return k != OpKind::mkdir && k != OpKind::tag;
}

bool isOccupiedError(const std::exception& e) {
    const auto* f = dynamic_cast<const FileError*>(&e);
    return f && f->domain() == FileError::Domain::file && f->code() == FileError::fileWriteFileExists;
}

void makeFolders(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    makeFolders(path::deletingLastComponent(folder));
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw fileErrorFromErrno(errno, folder, FileAccess::write);
}

} // namespace

Undoer::Undoer(Store& store) : m_store(store) {}

bool Undoer::exists(const std::string& p) {
    // Something at the path itself: what a link leads to, or a link that leads nowhere,
    // in one look.
    return FileOps::exists(p);
}

bool Undoer::isDifferentItem(const OpRecord& op, const std::string& at) {
    if (!op.fileID || !op.dst) return false;
    const auto now = ItemChecks::status(at);
    return now && isDifferentItem(op, at, *now);
}

bool Undoer::isDifferentItem(const OpRecord& op, const std::string& at, const ItemChecks::Status& now) {
    return verdictOn(op, at, now) == Verdict::different;
}

void Undoer::restoreAdded(const OpRecord& op, const std::string& where, Pass& pass) {
    if (!op.added) return;
    // Items come back into a few folders, each looked at once per undo.
    std::string folder = path::deletingLastComponent(where);
    if (folder != pass.folder || !pass.folderIdentity) {
        struct stat st {};
        pass.folderIdentity.reset();
        if (::stat(folder.c_str(), &st) == 0) pass.folderIdentity.emplace(st.st_dev, st.st_ino);
        pass.folder = std::move(folder);
    }
    if (pass.folderIdentity)
        (void)FileDates::setAdded(where, *op.added, pass.folderIdentity->first, pass.folderIdentity->second);
}

std::string Undoer::freeName(const std::string& url) {
    const std::string folder = path::deletingLastComponent(url);
    const std::string name = path::lastComponent(url);
    const std::string ext = path::pathExtension(name);
    const std::string base = ext.empty() ? name : path::deletingPathExtension(name);
    for (int n = 1;; ++n) {
        const std::string tail =
            (n == 1 ? std::string(" (restored)") : " (restored " + std::to_string(n) + ")") +
            (ext.empty() ? "" : "." + ext);
        // A long name gives up the end of its base, never the marker or its extension.
        std::string candidate = tail.size() < kNameMax
                                    ? std::string(path::utf8Prefix(base, kNameMax - tail.size())) + tail
                                    : std::string(path::utf8Prefix(base + tail, kNameMax));
        const std::string p = path::appending(folder, candidate);
        if (!exists(p)) return p;
    }
}

void Undoer::place(const std::string& from, const std::string& at) {
    try {
        FileOps::rename(from, at);
        Trash::forget(from);
        return;
    } catch (const FileError& e) {
        if (!FileOps::isCrossDevice(e)) throw;
    }
    // The rename refused before it could tell whether `at` is taken; no copy is made for
    // a place that is.
    if (exists(at)) throw FileError(FileError::fileWriteFileExists, at, at, EEXIST);
    Executor::removePartials(at); // what an undo that died here left behind
    const std::string partial = Executor::partialPath(at);
    try {
        FileCopy::copy(from, partial);
    } catch (...) {
        (void)FileCopy::removeItem(partial);
        throw;
    }
    if (!ItemChecks::sameContent(from, partial)) {
        (void)FileCopy::removeItem(partial);
        throw UndoFailure(kCopyBackMismatch);
    }
    try {
        FileOps::rename(partial, at);
    } catch (...) {
        (void)FileCopy::removeItem(partial);
        throw;
    }
    // The other copy is removed for good below, so this one must be on the disk first.
    try {
        FileCopy::syncFolder(path::deletingLastComponent(at));
    } catch (...) {
        (void)FileCopy::removeItem(at);
        throw;
    }
    (void)FileCopy::removeItem(from);
    Trash::forget(from);
}

std::string Undoer::putBack(const std::string& from, const std::string& to, bool renameOnClash) {
    return putBack(from, to, renameOnClash, exists(to));
}

void Undoer::placeMakingFolder(const std::string& from, const std::string& at) {
    // The folder is made only when the item cannot go in for want of it: most items go
    // back into a folder that is there.
    const std::string folder = path::deletingLastComponent(at);
    try {
        place(from, at);
        return;
    } catch (const FileError& e) {
        if (e.code() != FileError::fileNoSuchFile || FileOps::existsFollowing(folder)) throw;
    }
    makeFolders(folder);
    place(from, at);
}

std::string Undoer::putBack(const std::string& from, const std::string& to, bool renameOnClash, bool taken) {
    if (taken && ItemChecks::isSameFile(from, to)) {
        CaseRename::rename(from, to);
        return to;
    }
    std::string target = to;
    if (taken) {
        if (!renameOnClash) throw UndoFailure(kOriginalTaken);
        target = freeName(to);
    }
    for (int attempt = 1; attempt <= kPlaceAttempts; ++attempt) {
        try {
            placeMakingFolder(from, target);
            return target;
        } catch (const UndoFailure&) {
            throw;
        } catch (const std::exception& e) {
            if (!isOccupiedError(e)) throw;
            if (!renameOnClash) throw UndoFailure(kOriginalTaken);
            target = freeName(to);
        }
    }
    throw UndoFailure(kOriginalTaken);
}

bool Undoer::finishEarlierCopyBack(const OpRecord& op, const std::string& now) {
    // An undo that died after copying an item back from another disk, and before removing
    // the copy it came from, left the item in both places. When what is at the old place
    // is that copy back (on another disk, made since the run finished, the same down to
    // every file, with the same modification time) only the removal is left to do; it
    // leaves the disk as a whole put-back would.
    struct stat s {
    }, d{};
    if (::lstat(op.src.c_str(), &s) != 0 || ::lstat(now.c_str(), &d) != 0) return false;
    struct stat sf {
    }, df{};
    if (::stat(path::deletingLastComponent(op.src).c_str(), &sf) != 0 ||
        ::stat(path::deletingLastComponent(now).c_str(), &df) != 0 || sf.st_dev == df.st_dev)
        return false;
    if ((s.st_mode & S_IFMT) != (d.st_mode & S_IFMT) || s.st_mtim.tv_sec != d.st_mtim.tv_sec ||
        s.st_mtim.tv_nsec != d.st_mtim.tv_nsec)
        return false;
    const auto run = m_store.run(op.runID);
    if (!run || !run->finished || !ItemChecks::changedBetween(op.src, *run->finished, DateTime::now()))
        return false;
    if (!ItemChecks::sameTree(op.src, now)) return false;
    (void)FileCopy::removeItem(now);
    Trash::forget(now);
    if (op.added) (void)FileDates::setAdded(op.src, *op.added);
    return true;
}

bool Undoer::isMadeCopy(const OpRecord& op) const {
    const std::string& at = *op.dst;
    if (op.fileID) {
        const auto now = ItemChecks::identity(at);
        return now && ItemChecks::compare(*op.fileID, op.fileSize, *now) == ItemChecks::Sameness::same &&
               !(op.fileSize && now->size && *op.fileSize != *now->size);
    }
    // No identity recorded (the run died before writing it): the copy must date from the
    // run and, while its original is there, still match it.
    const auto run = m_store.run(op.runID);
    if (!run || !ItemChecks::changedBetween(at, run->started, run->finished.value_or(DateTime::now())))
        return false;
    return op.kind == OpKind::zip || !exists(op.src) || ItemChecks::sameContent(op.src, at);
}

void Undoer::removeCreatedFolder(const std::string& folder) {
    // Only the junk names are removed, then the folder itself with rmdir, which refuses
    // a folder that is not empty: anything that arrived in the meantime stays, folder and all.
    for (const auto& junk : Executor::junkNames()) {
        const std::string p = path::appending(folder, junk);
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(p.c_str()) != 0 &&
            errno != ENOENT)
            throw fileErrorFromErrno(errno, p, FileAccess::write);
    }
    if (::rmdir(folder.c_str()) == 0 || errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST) return;
    throw fileErrorFromErrno(errno, folder, FileAccess::write);
}

namespace {

// The Trash gives a name out again once the item that had it is gone (the Trash emptied,
// or the item taken out by hand): what has the recorded place now is the trashed item
// only when its identity says so.
bool anotherInTheTrash(const OpRecord& op, const std::string& at) {
    if (!op.fileID) return false;
    const auto now = ItemChecks::status(at);
    return now && verdictOn(op, at, *now) != Verdict::same;
}

} // namespace

void Undoer::takeOutOfTrash(const OpRecord& op, bool renameOnClash, Pass& pass) {
    std::optional<std::string> from;
    if (op.dst && !op.dst->empty()) {
        if (exists(*op.dst) && !anotherInTheTrash(op, *op.dst)) from = *op.dst;
    } else if (const auto run = m_store.run(op.runID)) {
        // Results reach the journal in batches, so a tidy killed just after trashing an
        // item never wrote where it went. The Trash itself names where each item came
        // from; only an item trashed while this run was alive can be the one it trashed.
        from = Trash::findTrashed(op.src, run->started, run->finished.value_or(DateTime::now()));
    }
    if (!from) throw UndoFailure(kTrashEmptied);
    const std::string where = putBack(*from, op.src, renameOnClash);
    restoreAdded(op, where, pass);
}

void Undoer::reverse(const OpRecord& op, bool renameOnClash) {
    Pass pass;
    reverse(op, renameOnClash, pass);
}

void Undoer::reverse(const OpRecord& op, bool renameOnClash, Pass& pass) {
    switch (op.kind) {
    case OpKind::mkdir:
        if (Executor::isEffectivelyEmpty(op.src)) removeCreatedFolder(op.src);
        return;
    case OpKind::move: {
        if (!op.dst) return;
        const std::string now = pass.location ? *pass.location : m_store.currentLocation(*op.dst, op.id);
        // One look at the item tells whether it is there and whether it is still the one
        // the tidy moved.
        const std::optional<ItemChecks::Status> status = ItemChecks::status(now);
        if (!status) throw UndoFailure(kNotWhereLeft);
        if (Trash::isInTrash(now)) throw UndoFailure(kTrashedSince);
        switch (verdictOn(op, now, *status)) {
        case Verdict::same:
            break;
        case Verdict::different:
            throw UndoFailure(kDifferentItem);
        case Verdict::cannotTell:
            throw UndoFailure(kCannotTell);
        }
        // Most old places are free: the rename itself finds out, as it never replaces.
        std::string where = op.src;
        try {
            placeMakingFolder(now, op.src);
        } catch (const UndoFailure&) {
            throw;
        } catch (const std::exception& e) {
            if (!isOccupiedError(e)) throw;
            if (finishEarlierCopyBack(op, now)) return;
            where = putBack(now, op.src, renameOnClash, true);
        }
        restoreAdded(op, where, pass);
        return;
    }
    case OpKind::trash:
        if (op.extra == "replaced" || !exists(op.src) || (op.dst && exists(*op.dst)))
            takeOutOfTrash(op, renameOnClash, pass);
        return;
    case OpKind::trashEmpty:
        if (!exists(op.src)) takeOutOfTrash(op, renameOnClash, pass);
        return;
    case OpKind::tag: {
        std::vector<std::string> added;
        if (op.dst) {
            try {
                const Json j = json::parse(*op.dst);
                if (j.is_array())
                    for (const auto& t : j)
                        if (t.is_string()) added.push_back(t.get<std::string>());
            } catch (const std::exception&) {
                added.clear();
            }
        }
        std::string where = op.src;
        if (!exists(where)) where = m_store.currentLocation(op.src, op.id);
        if (!exists(where)) return;
        auto tags = Executor::readTags(where);
        std::erase_if(tags, [&](const std::string& t) {
            return std::find(added.begin(), added.end(), t) != added.end();
        });
        Executor::writeTags(where, tags);
        return;
    }
    case OpKind::copy:
    case OpKind::zip:
        if (!op.dst || !exists(*op.dst)) return;
        if (!isMadeCopy(op)) throw UndoFailure(op.kind == OpKind::zip ? kArchiveReplaced : kCopyReplaced);
        (void)Trash::trashItem(*op.dst);
        return;
    }
}

UndoOutcome Undoer::undo(const std::string& runID, const std::optional<std::string>& item, bool renameOnClash,
                         const std::function<void(int, int)>& progress) {
    UndoOutcome outcome;
    std::vector<OpRecord> all = m_store.ops(runID);
    // The operations taken on, as places in `all` (seq order): a run may hold tens of
    // thousands, and a record is many texts to copy or move.
    std::vector<size_t> kept;
    for (size_t i = 0; i < all.size(); ++i) {
        const OpRecord& op = all[i];
        const bool takeOn = op.state == OpState::done || op.state == OpState::undoFailed ||
                            op.state == OpState::unknown || op.state == OpState::undoing;
        if (takeOn && (!item || op.item == *item)) kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return all[a].seq > all[b].seq; });
    outcome.total = static_cast<int>(
        std::count_if(kept.begin(), kept.end(), [&](size_t i) { return counted(all[i].kind); }));

    const auto record = m_store.run(runID);
    // A tidy that died half-way may have left temporary copies, or a verified copy whose
    // original never left; they go before anything is put back.
    if (record && record->status == RunStatus::interrupted) Executor::removeLeftovers(*record, all);

    if (kept.empty()) {
        m_store.settleUndoStatus(runID);
        const auto now = m_store.run(runID);
        outcome.status = now ? now->status : RunStatus::undone;
        outcome.reversed.emplace();
        return outcome;
    }

    std::vector<std::int64_t> ids;
    ids.reserve(kept.size());
    for (size_t i : kept)
        ids.push_back(all[i].id);
    bool begun = false;
    for (int attempt = 1; attempt <= kAttempts && !begun; ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        try {
            m_store.beginUndo(runID, ids);
            begun = true;
        } catch (const std::exception&) {
        }
    }
    if (!begun) {
        outcome.status = record ? record->status : RunStatus::done;
        outcome.error = kCouldntRecord;
        outcome.reversed.emplace();
        return outcome;
    }
    // Put back by an earlier undo (of another item, or one cut off): not this undo's doing
    // when the journal has to tell what was put back.
    std::vector<std::int64_t> undoneBefore;
    for (const OpRecord& op : all)
        if (op.state == OpState::undone) undoneBefore.push_back(op.id);

    std::vector<OpUpdate> queue;
    std::vector<OpRecord> reversed;
    reversed.reserve(kept.size());
    int done = 0;
    // Where the items this undo could not put back still are. A folder the tidy made that
    // holds one of them stays, and its creation stays to be undone: the undo that puts the
    // item back later removes the folder too, as one undo that went through would have.
    std::vector<std::string> keptBack;
    auto holdsKeptBack = [&](const std::string& folder) {
        return std::any_of(keptBack.begin(), keptBack.end(), [&](const std::string& p) {
            return p.size() > folder.size() && p.starts_with(folder) && p[folder.size()] == '/';
        });
    };
    Pass pass;
    std::vector<std::string> locations; // of the moves among the next batch of operations
    size_t nextLocation = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        OpRecord& op = all[kept[i]];
        if (i % kBatchSize == 0) {
            // Where the moved items of the batch are now, asked of the journal together.
            std::vector<std::pair<std::string, std::int64_t>> asked;
            for (size_t j = i; j < std::min(kept.size(), i + kBatchSize); ++j) {
                const OpRecord& next = all[kept[j]];
                if (next.kind == OpKind::move && next.dst) asked.emplace_back(*next.dst, next.id);
            }
            locations = m_store.currentLocations(asked);
            nextLocation = 0;
        }
        pass.location.reset();
        if (op.kind == OpKind::move && op.dst && nextLocation < locations.size())
            pass.location = std::move(locations[nextLocation++]);
        if (counted(op.kind)) {
            ++done;
            if (progress) progress(done, outcome.total);
        }
        try {
            if (op.kind == OpKind::mkdir && holdsKeptBack(op.src) && !Executor::isEffectivelyEmpty(op.src))
                throw UndoFailure(kFolderStillHolds);
            reverse(op, renameOnClash, pass);
            queue.push_back(opResult(op.id, OpState::undone));
            if (counted(op.kind)) ++outcome.restored;
            // As its result writes it: put back, no error. Nothing reads the record here
            // again, so it moves.
            OpRecord& back = reversed.emplace_back(std::move(op));
            back.state = OpState::undone;
            back.error.reset();
        } catch (const std::exception& e) {
            const std::string message =
                dynamic_cast<const UndoFailure*>(&e) ? std::string(e.what()) : Executor::friendly(e);
            queue.push_back(opResult(op.id, OpState::undoFailed, message));
            if (op.kind != OpKind::mkdir) outcome.problems.push_back(UndoProblem{op, message});
            if (op.dst && (op.kind == OpKind::move || op.kind == OpKind::copy || op.kind == OpKind::zip))
                keptBack.push_back(*op.dst);
        }
        if (queue.size() >= kBatchSize) {
            try {
                m_store.update(queue);
                queue.clear();
            } catch (const std::exception&) {
            }
        }
    }
    for (int attempt = 1; attempt <= kAttempts && !queue.empty(); ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        try {
            m_store.update(queue);
            queue.clear();
        } catch (const std::exception&) {
        }
    }
    // Results the journal would not take are settled from the disk; when it takes neither,
    // the run stays undoing for the next start to settle, and the undo says so.
    const bool written = queue.empty();
    const bool recorded = written ? m_store.settleUndoStatus(runID) : m_store.reconcileUndo(runID);
    if (!recorded) outcome.journalError = kResultsNotSaved;
    if (written) {
        // Reversed newest first: turned round, they are in journal order unless several
        // operations share a place in the run.
        std::reverse(reversed.begin(), reversed.end());
        const auto journalOrder = [](const OpRecord& a, const OpRecord& b) {
            return a.seq != b.seq ? a.seq < b.seq : a.id < b.id;
        };
        if (!std::is_sorted(reversed.begin(), reversed.end(), journalOrder))
            std::sort(reversed.begin(), reversed.end(), journalOrder);
        outcome.reversed = std::move(reversed);
    } else {
        // Settled from the disk: only the journal can tell which were put back.
        std::sort(undoneBefore.begin(), undoneBefore.end());
        outcome.reversed.emplace();
        for (OpRecord& op : m_store.ops(runID))
            if (op.state == OpState::undone &&
                !std::binary_search(undoneBefore.begin(), undoneBefore.end(), op.id))
                outcome.reversed->push_back(std::move(op));
    }
    const auto after = m_store.run(runID);
    outcome.status = after ? after->status : RunStatus::partlyUndone;
    return outcome;
}

std::string UndoOutcome::summary() const {
    if (error) return *error;
    if (journalError) return reversals() + " " + *journalError;
    return reversals();
}

std::string UndoOutcome::reversals() const {
    if (total == 0) return "No items needed to be moved back.";
    if (!problems.empty())
        return "Put " + std::to_string(restored) + " of " + std::to_string(total) + " " +
               (total == 1 ? "item" : "items") + " back. " +
               (problems.size() == 1 ? std::string("1 needs") : std::to_string(problems.size()) + " need") +
               " your attention.";
    if (restored == 1) return "Put 1 item back where it was.";
    return "Put all " + std::to_string(restored) + " items back where they were.";
}

} // namespace sorv
