// The journal-first run: every operation is journaled before the first file is touched,
// results follow in batches, and the run ends settled and finished.

#include "engine/Executor.h"

#include "journal/Store.h"
#include "model/EngineErrors.h"
#include "model/FileItem.h"
#include "model/Guard.h"
#include "model/Paths.h"
#include "platform/FileOps.h"
#include "platform/ItemChecks.h"
#include "values/Json.h"
#include "values/PathText.h"
#include "values/TextHash.h"
#include "values/TextKey.h"
#include "values/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace sorv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBatchSize = 250;
constexpr auto kBatchInterval = std::chrono::milliseconds(500);
constexpr int kFinalAttempts = 10;

constexpr const char* kResultsNotSaved =
    "Sorvane File couldn\u2019t save what it did in its journal, so it stopped before the rest. The items it "
    "moved can still be put back: their places are worked out from the disk the next time Sorvane File "
    "starts. ";

// Tries a journal write up to `kFinalAttempts` times, 0.5 s apart; gives the last error
// when every try failed.
template <class Write> std::optional<std::string> withRetries(Write&& write) {
    std::string error;
    for (int attempt = 1; attempt <= kFinalAttempts; ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(kBatchInterval);
        try {
            write();
            return std::nullopt;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    return error;
}

std::optional<std::string> jsonList(const std::vector<std::string>& list) {
    try {
        return json::dump(Json(list));
    } catch (const std::exception&) {
        return std::nullopt; // not valid UTF-8: left out rather than written wrong
    }
}

std::string lower(const std::string& s) {
    return TextKey::lower(s);
}

// Why a folder the run needed could not be made, said of the folder (the file sentences
// speak of "this item", which here would be wrong).
std::string folderNotMade(const std::string& folder, const std::exception& error) {
    const std::string named =
        "The folder \u201c" + path::lastComponent(folder) + "\u201d couldn\u2019t be made";
    const auto* f = dynamic_cast<const FileError*>(&error);
    if (f && f->domain() == FileError::Domain::file) {
        switch (f->code()) {
        case FileError::fileWriteNoPermission:
            return named + ": Sorvane File isn\u2019t allowed to write in \u201c" +
                   path::lastComponent(path::deletingLastComponent(folder)) +
                   "\u201d. Check its permissions.";
        case FileError::fileWriteVolumeReadOnly:
            return named + ": the disk is read-only.";
        case FileError::fileWriteOutOfSpace:
            return named + ": there isn\u2019t enough free space on the disk.";
        case FileError::fileWriteFileExists:
            return named + ": an item with this name is already there.";
        default:
            if (f->underlyingPosix() == ENOTDIR)
                return named + ": something that isn\u2019t a folder is in its way.";
            break;
        }
    }
    return named + ". " + Executor::friendly(error);
}

// Another program made the folder between the run's look for it and its own mkdir. The
// items go in as they would have had it been there from the start; the folder is not this
// run's (its creation is journaled as skipped), so nothing this run does removes it. Only
// a real folder counts: a link put there would lead the items somewhere no one checked.
bool folderThereNow(const std::string& folder, const std::exception& error) {
    const auto* f = dynamic_cast<const FileError*>(&error);
    struct stat st {};
    return f && f->underlyingPosix() == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What is at the item's path now, when it is not the item the plan was made for.
std::string replacedSincePreview(const std::string& item, ItemChecks::Sameness sameness,
                                 const std::string& now) {
    const char type = ItemChecks::typeOf(now);
    const bool another =
        sameness == ItemChecks::Sameness::otherItem || sameness == ItemChecks::Sameness::reusedInode;
    std::string by;
    switch (type) {
    case 'f':
        by = another ? "another file" : "a file";
        break;
    case 'd':
        by = another ? "another folder" : "a folder";
        break;
    case 'l':
        by = another ? "another link" : "a link";
        break;
    default:
        by = "a pipe, socket or device";
        break;
    }
    return "\u201c" + path::lastComponent(item) + "\u201d was replaced by " + by +
           " since the preview, so it was left alone.";
}

NewOp folderOp(int seq, OpKind kind, const std::string& f) {
    return NewOp{seq, f, kind, f, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt};
}

// `Paths::canonical` for the many paths of one plan, each folder resolved once: nothing
// is created while the operations are built, and most targets share a few folders, some
// not made yet (which the shared cache does not keep).
class Canonical {
  public:
    std::string operator()(const std::string& p) {
        // A standard path of two components or more (nearly every one): folder and name
        // are read off either side of its last "/" without copying them.
        const size_t slash = p.rfind('/');
        if (slash == std::string::npos || slash == 0 || !path::isStandard(p)) {
            Paths::FolderAndName parts = Paths::folderAndName(p);
            return path::appending(resolved(parts.folder), parts.name);
        }
        return path::appending(resolved(std::string_view(p).substr(0, slash)),
                               std::string_view(p).substr(slash + 1));
    }

  private:
    const std::string& resolved(std::string_view folder) {
        auto known = m_folders.find(folder);
        if (known == m_folders.end()) {
            std::string text(folder);
            std::string resolved = Paths::resolvedFolder(text);
            known = m_folders.emplace(std::move(text), std::move(resolved)).first;
        }
        return known->second;
    }

    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> m_folders;
};

// The folder that must already exist: the dated output folder is made by the run.
std::string requiredFolder(const Plan& plan) {
    return plan.options.datedOutputFolder ? path::deletingLastComponent(plan.root) : plan.root;
}

// Folders to create, each once, outermost first, in the order items first need them.
// The plan's included items, by reference: a plan of 100,000 items is not copied again.
using IncludedItems = std::vector<std::reference_wrapper<const PlanItem>>;

std::vector<std::string> missingFolders(const IncludedItems& items) {
    std::vector<std::string> folders;
    std::set<std::string> planned;
    // Nothing is created until the list is complete, so each folder is looked at once.
    std::unordered_map<std::string, bool> present;
    auto exists = [&](const std::string& folder) {
        auto known = present.find(folder);
        if (known == present.end()) known = present.emplace(folder, FileOps::existsFollowing(folder)).first;
        return known->second;
    };
    auto need = [&](const std::string& target) {
        std::string folder = path::standardize(path::deletingLastComponent(target));
        if (exists(folder)) return;
        std::vector<std::string> missing;
        while (folder != "/" && !folder.empty() && !planned.count(folder)) {
            missing.push_back(folder);
            folder = path::deletingLastComponent(folder);
            if (exists(folder)) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            planned.insert(*it);
            folders.push_back(*it);
        }
    };
    for (const PlanItem& item : items) {
        if (item.moveTo) need(*item.moveTo);
        if (item.copyTo) need(*item.copyTo);
        if (item.compressTo) need(*item.compressTo);
    }
    return folders;
}

// The run's operations: the folders to create, then each item's in plan order (an archive
// and a copy before tags, the item a move replaces before the move).
// `itemPaths` gets each item's journal path, in the order of `items`.
std::vector<NewOp> operationsFor(const std::vector<std::string>& folders, const IncludedItems& items,
                                 std::vector<std::string>& itemPaths) {
    std::vector<NewOp> ops;
    ops.reserve(folders.size() + items.size());
    itemPaths.clear();
    itemPaths.reserve(items.size());
    int seq = 0;
    Canonical canonical;
    for (const auto& folder : folders)
        ops.push_back(folderOp(++seq, OpKind::mkdir, canonical(folder)));
    for (const PlanItem& pi : items) {
        const std::string& path = itemPaths.emplace_back(canonical(pi.item.url));
        const std::string& rule = pi.ruleName;
        if (pi.compressTo)
            ops.push_back(NewOp{++seq, path, OpKind::zip, path, canonical(*pi.compressTo), pi.item.size, rule,
                                std::nullopt, std::nullopt});
        if (pi.copyTo)
            ops.push_back(NewOp{++seq, path, OpKind::copy, path, canonical(*pi.copyTo), pi.item.size, rule,
                                std::nullopt, std::nullopt});
        if (!pi.addTags.empty())
            ops.push_back(NewOp{++seq, path, OpKind::tag, path, jsonList(pi.addTags), 0, rule,
                                jsonList(pi.item.tags), std::nullopt});
        if (pi.replaces) {
            const auto replaced = FileItem::read(*pi.replaces, false);
            ops.push_back(NewOp{++seq, path, OpKind::trash, canonical(*pi.replaces), std::nullopt,
                                replaced ? replaced->size : 0, rule, std::string("replaced"), std::nullopt});
        }
        if (pi.trash)
            ops.push_back(NewOp{++seq, path, OpKind::trash, path, std::nullopt, pi.item.size, rule,
                                std::nullopt, pi.item.dateAdded});
        else if (pi.moveTo)
            ops.push_back(NewOp{++seq, path, OpKind::move, path, canonical(*pi.moveTo), pi.item.size, rule,
                                std::nullopt, pi.item.dateAdded});
    }
    return ops;
}

// Journal first: nothing is touched unless the run and all its operations are stored.
// Gives the operations' ids, in order.
std::vector<std::int64_t> journalRun(Store& store, const std::string& runID, const Plan& plan,
                                     RunTrigger trigger, const std::vector<NewOp>& ops) {
    std::vector<std::int64_t> ids;
    bool begun = false;
    try {
        store.beginRun(runID, plan, trigger);
        begun = true;
        ids = store.insertOps(runID, ops);
    } catch (const std::exception& e) {
        if (begun) {
            try {
                store.db().run("DELETE FROM runs WHERE id=?", {runID});
            } catch (const std::exception&) {
            }
        }
        throw SorvError::journalUnavailable(e.what());
    }
    try {
        store.db().run("UPDATE runs SET skipped=? WHERE id=?",
                       {static_cast<int>(plan.skipped.size()), runID});
    } catch (const std::exception&) {
    }
    return ids;
}

// Item's journal path → identity when planned: views of the run's item paths and of the
// plan, which outlive the performing.
using PlannedIdentities = std::unordered_map<std::string_view, std::string_view>;

// Performs the journaled operations in order and writes their results back in batches.
class Performing {
  public:
    Performing(Executor& executor, Store& store, std::vector<std::string> roots, PlannedIdentities planned,
               const std::function<void(const RunProgress&)>& progress,
               const std::function<bool()>& isCancelled)
        : m_executor(executor), m_store(store), m_roots(std::move(roots)), m_planned(std::move(planned)),
          m_progress(progress), m_isCancelled(isCancelled) {}

    void all(const std::vector<NewOp>& ops, const std::vector<std::int64_t>& ids) {
        m_total = static_cast<int>(
            std::count_if(ops.begin(), ops.end(), [](const NewOp& o) { return o.kind != OpKind::mkdir; }));
        for (size_t i = 0; i < ops.size(); ++i) {
            const NewOp& op = ops[i];
            const std::int64_t id = ids.at(i);
            if (skips(op)) {
                m_pending.push_back(opResult(id, OpState::skipped));
                continue;
            }
            m_pending.push_back(one(op, id));
            flush(false);
        }
    }

    // The last results; whatever cannot be written is settled from the disk afterwards.
    void writeBack() {
        flush(true);
        m_pending.clear();
    }

    bool cancelled = false;
    /// Why results could not be written even after their retries; no operation starts
    /// after that, since nothing would record it.
    std::optional<std::string> journalLost;
    std::vector<std::string> touched;                       // folders an item left
    std::vector<std::pair<std::int64_t, std::string>> made; // folders this run made: operation id, path
    RunOutcome outcome;

  private:
    // After a cancel, and after an earlier operation of its item failed, an operation is
    // skipped; otherwise it counts as started.
    bool skips(const NewOp& op) {
        if (journalLost || cancelled || m_failedItems.count(op.item)) return true;
        if (op.kind == OpKind::mkdir) return false;
        if (m_isCancelled && m_isCancelled()) {
            cancelled = true;
            return true;
        }
        ++m_done;
        if (m_progress) m_progress(RunProgress{m_done, m_total, path::lastComponent(op.item)});
        return false;
    }

    OpUpdate one(const NewOp& op, std::int64_t id) {
        OpUpdate update = opResult(id, OpState::done);
        // The one look at the item itself, shared by the check against the preview and
        // the move, so that a move asks the disk once.
        std::optional<ItemChecks::Status> seen;
        if (looksAtItem(op)) seen = ItemChecks::status(op.src);
        std::optional<std::string> message;
        bool noTrash = false;
        if (auto why = refusal(op)) {
            message = Executor::friendly(SorvError::protectedFolder("Protected, so left alone: " + *why));
        } else if (auto unmade = unmadeFolder(op)) {
            message = *unmade;
        } else if (auto replaced = replacedItem(op, seen)) {
            message = *replaced;
        } else {
            try {
                const Executor::Performed result = m_executor.perform(op, seen ? &*seen : nullptr);
                update.dst = result.dst;
                update.extra = result.extra;
                // Where the item (or the new copy or archive) is, so that an undo can tell
                // it from anything that takes its name later.
                if (op.kind == OpKind::move || op.kind == OpKind::copy || op.kind == OpKind::zip ||
                    op.kind == OpKind::trash) {
                    const auto where = result.dst ? result.dst : op.dst;
                    std::optional<ItemChecks::Identity> ident = result.identity;
                    if (!ident && where) ident = ItemChecks::identity(*where);
                    if (ident) {
                        update.fileID = ident->id;
                        update.fileSize = ident->size;
                    }
                }
                if (op.kind == OpKind::move || (op.kind == OpKind::trash && op.src == op.item))
                    touched.push_back(path::deletingLastComponent(op.src));
                if (op.kind == OpKind::mkdir) made.emplace_back(id, op.src);
            } catch (const SorvError& e) {
                message = Executor::friendly(e);
                noTrash = e.code() == SorvError::Code::noTrash;
            } catch (const std::exception& e) {
                if (op.kind == OpKind::mkdir && folderThereNow(op.src, e))
                    return opResult(id, OpState::skipped);
                message = op.kind == OpKind::mkdir ? folderNotMade(op.src, e) : Executor::friendly(e);
                if (op.kind == OpKind::mkdir) m_unmade.emplace_back(op.src, *message);
            }
        }
        if (message) {
            update = opResult(id, OpState::failed, message);
            if (noTrash) update.extra = "notrash";
            if (op.kind != OpKind::mkdir) {
                m_failedItems.insert(op.item);
                outcome.errors.push_back({op.item, *message});
            }
        }
        return update;
    }

    // An operation whose target lies in a folder the run could not make fails with the
    // reason the folder gave, not with what the missing folder makes of it.
    std::optional<std::string> unmadeFolder(const NewOp& op) const {
        if (m_unmade.empty() || !op.dst || op.kind == OpKind::tag) return std::nullopt;
        for (const auto& [folder, why] : m_unmade)
            if (op.dst->size() > folder.size() && op.dst->starts_with(folder) &&
                (*op.dst)[folder.size()] == '/')
                return why;
        return std::nullopt;
    }

    // An operation on the item itself finds another item at its path when the item was
    // replaced since the preview (a new item may even get the freed inode): it is left alone.
    bool looksAtItem(const NewOp& op) const {
        return op.kind != OpKind::mkdir && op.kind != OpKind::trashEmpty && op.src == op.item &&
               m_planned.count(op.item);
    }

    std::optional<std::string> replacedItem(const NewOp& op,
                                            const std::optional<ItemChecks::Status>& seen) const {
        if (!looksAtItem(op)) return std::nullopt;
        if (!seen) return std::nullopt; // gone: the operation says so itself
        const ItemChecks::Identity* now = &seen->identity;
        const auto sameness = ItemChecks::compare(m_planned.at(op.item), std::nullopt, *now);
        // Written to since the preview, on a disk that cannot tell more: the user's own
        // edit is the likely cause, and a tidy only files it where the preview said.
        if (sameness == ItemChecks::Sameness::same || sameness == ItemChecks::Sameness::cannotTell)
            return std::nullopt;
        return replacedSincePreview(op.item, sameness, now->id);
    }

    // Why the guard refuses a path the operation changes, if it does.
    std::optional<std::string> refusal(const NewOp& op) {
        std::vector<const std::string*> paths;
        switch (op.kind) {
        case OpKind::mkdir:
        case OpKind::trash:
        case OpKind::trashEmpty:
        case OpKind::tag:
            paths.push_back(&op.src);
            break;
        case OpKind::copy:
        case OpKind::zip:
            if (op.dst) paths.push_back(&*op.dst);
            break;
        case OpKind::move:
            paths.push_back(&op.src);
            if (op.dst) paths.push_back(&*op.dst);
            break;
        }
        if (!m_checker) m_checker.emplace(m_roots);
        for (const auto* p : paths)
            if (auto why = m_checker->refusal(*p)) return why;
        return std::nullopt;
    }

    void flush(bool force) {
        if (m_pending.empty()) return;
        if (!force && m_pending.size() < kBatchSize && Clock::now() - m_lastFlush <= kBatchInterval) return;
        m_lastFlush = Clock::now();
        m_checker.reset();
        if (journalLost) return;
        // Retried at once rather than carried to the next batch: the journal must never
        // lag by more than one batch, or a crash would leave moves no one can find.
        journalLost = withRetries([&] { m_store.update(m_pending); });
        if (!journalLost) m_pending.clear();
        m_lastFlush = Clock::now();
    }

    Executor& m_executor;
    Store& m_store;
    const std::vector<std::string> m_roots;
    const PlannedIdentities m_planned;
    const std::function<void(const RunProgress&)>& m_progress;
    const std::function<bool()>& m_isCancelled;
    std::vector<OpUpdate> m_pending;
    Clock::time_point m_lastFlush = Clock::now();
    std::set<std::string> m_failedItems;
    std::vector<std::pair<std::string, std::string>> m_unmade; // folders not made, and why
    int m_total = 0;
    int m_done = 0;
    // The guard's checker remembers the resolved form of each folder it has judged, which
    // spares resolving the same folders for every item. It is made afresh with every batch
    // of results (250 operations or about half a second), so a folder swapped for a link
    // while the run goes on is judged by what it has become.
    std::optional<Guard::Checker> m_checker;
};

// Folders below the source that the moves left, and their parents up to the source,
// resolved, deepest first.
std::vector<std::string> emptiedCandidates(const Plan& plan, const std::vector<std::string>& touched) {
    const std::string base = path::resolvingSymlinks(path::standardize(plan.source));
    const std::string baseKey = lower(base);
    const std::string prefix = baseKey.ends_with("/") ? baseKey : baseKey + "/";
    std::set<std::string> candidates;
    for (const auto& t : touched) {
        std::string folder = path::standardize(t);
        for (;;) {
            const std::string resolved = path::resolvingSymlinks(folder);
            const std::string key = lower(resolved);
            if (key == baseKey || !key.starts_with(prefix)) break;
            candidates.insert(resolved);
            folder = path::deletingLastComponent(folder);
        }
    }
    std::vector<std::string> sorted(candidates.begin(), candidates.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return sorted;
}

// Each emptied folder goes to the Trash as an operation of its own, journaled first.
void removeEmptied(Executor& executor, Store& store, const std::string& runID, int seq,
                   const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        if (!Executor::isEffectivelyEmpty(folder)) continue;
        const NewOp op = folderOp(++seq, OpKind::trashEmpty, Paths::canonical(folder));
        std::vector<std::int64_t> one;
        try {
            one = store.insertOps(runID, {op});
        } catch (const std::exception&) {
            continue;
        }
        if (one.empty()) continue;
        OpUpdate update = opResult(one.front(), OpState::done);
        try {
            const Executor::Performed result = executor.perform(op);
            update.dst = result.dst;
            update.extra = result.extra;
            if (result.identity) {
                update.fileID = result.identity->id;
                update.fileSize = result.identity->size;
            }
        } catch (const std::exception& e) {
            update = opResult(one.front(), OpState::failed, Executor::friendly(e));
        }
        try {
            store.update({update});
        } catch (const std::exception&) {
        }
    }
}

// A folder the run made that nothing arrived in (every item meant for it failed) goes
// again, innermost first, journaled as put back. Only an empty folder can be removed this
// way, so anything put there meanwhile keeps it.
void removeUnused(Store& store, const std::vector<std::pair<std::int64_t, std::string>>& made) {
    std::vector<OpUpdate> removed;
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::rmdir(it->second.c_str()) == 0) removed.push_back(opResult(it->first, OpState::undone));
    try {
        store.update(removed);
    } catch (const std::exception&) {
        // The folder is gone either way; an undo finds nothing to remove.
    }
}

// Ends the run with its status and gives it as the journal holds it (or as it would, when
// the journal cannot be read back). When the results could not all be written, the run is
// never finished as if it had gone well: it is settled from the disk here if the journal
// takes writes again, and otherwise left running, for the next start (or an undo) to settle.
RunRecord finish(Store& store, const std::string& runID, const Plan& plan, RunTrigger trigger, bool cancelled,
                 int failed, bool reconciled, std::optional<std::string>& journalLost) {
    if (!reconciled && !journalLost) journalLost = "The journal didn\u2019t take the last results.";
    const RunStatus status = journalLost   ? RunStatus::interrupted
                             : cancelled   ? RunStatus::stopped
                             : failed == 0 ? RunStatus::done
                                           : RunStatus::failed;
    if (reconciled) {
        auto error = withRetries([&] { store.finishRun(runID, status); });
        if (error && !journalLost) journalLost = error;
    }
    if (auto record = store.run(runID)) return *record;
    RunRecord r;
    r.id = runID;
    r.profileName = plan.profileName;
    r.source = plan.source;
    r.trigger = trigger;
    r.started = DateTime::now();
    r.status = status;
    r.failed = failed;
    return r;
}

} // namespace

Executor::Executor(Store& store) : m_store(store) {}

RunOutcome Executor::run(const Plan& plan, RunTrigger trigger,
                         const std::function<void(const RunProgress&)>& progress,
                         const std::function<bool()>& isCancelled) {
    const std::string runID = Uuid::random().text();
    {
        std::lock_guard guard(m_cacheLock);
        m_volumeCache.clear();
    }

    const std::string checked = requiredFolder(plan);
    if (!FileOps::existsFollowing(checked)) throw SorvError::missingFolder(checked);

    IncludedItems items;
    for (const auto& item : plan.items)
        if (item.include) items.push_back(std::cref(item));
    std::vector<std::string> itemPaths;
    const std::vector<NewOp> ops = operationsFor(missingFolders(items), items, itemPaths);
    const std::vector<std::int64_t> ids = journalRun(m_store, runID, plan, trigger, ops);

    // Keyed by the paths the operations name their items by.
    PlannedIdentities planned;
    planned.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (const auto& identity = items[i].get().item.identity) planned.emplace(itemPaths[i], *identity);
    Performing performing(*this, m_store, {plan.source, plan.root, checked}, std::move(planned), progress,
                          isCancelled);
    performing.all(ops, ids);
    performing.writeBack();

    // Every operation got a result, skipped ones included; when the journal took them all,
    // none is left planned for the disk to settle.
    const bool reconciled = !performing.journalLost || m_store.reconcile(runID);
    if (reconciled && !performing.journalLost && !performing.cancelled)
        removeUnused(m_store, performing.made);

    if (reconciled && !performing.cancelled && !performing.journalLost && plan.options.removeEmptyFolders &&
        plan.options.includeSubfolders)
        removeEmptied(*this, m_store, runID, static_cast<int>(ops.size()),
                      emptiedCandidates(plan, performing.touched));

    RunOutcome outcome = std::move(performing.outcome);
    std::optional<std::string> journalLost = performing.journalLost;
    outcome.run = finish(m_store, runID, plan, trigger, performing.cancelled,
                         static_cast<int>(outcome.errors.size()), reconciled, journalLost);
    if (journalLost) outcome.journalError = kResultsNotSaved + *journalLost;
    return outcome;
}

} // namespace sorv
