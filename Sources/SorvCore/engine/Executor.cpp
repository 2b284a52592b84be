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
#include "values/TextKey.h"
#include "values/Uuid.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace sorv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBatchSize = 250;
constexpr auto kBatchInterval = std::chrono::milliseconds(500);
constexpr int kFinalAttempts = 10;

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

    // The folder that must already exist: the dated output folder is made by the run.
    const std::string checked =
        plan.options.datedOutputFolder ? path::deletingLastComponent(plan.root) : plan.root;
    if (!FileOps::existsFollowing(checked)) throw SorvError::missingFolder(checked);

    // Folders to create, each once, outermost first, in the order items first need them.
    std::vector<std::string> folders;
    std::set<std::string> planned;
    auto need = [&](const std::string& target) {
        std::string folder = path::standardize(path::deletingLastComponent(target));
        if (FileOps::existsFollowing(folder)) return;
        std::vector<std::string> missing;
        while (folder != "/" && !folder.empty() && !planned.count(folder)) {
            missing.push_back(folder);
            folder = path::deletingLastComponent(folder);
            if (FileOps::existsFollowing(folder)) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            planned.insert(*it);
            folders.push_back(*it);
        }
    };
    const std::vector<PlanItem> items = plan.included();
    for (const auto& item : items) {
        if (item.moveTo) need(*item.moveTo);
        if (item.copyTo) need(*item.copyTo);
        if (item.compressTo) need(*item.compressTo);
    }

    std::vector<NewOp> ops;
    int seq = 0;
    for (const auto& folder : folders) {
        const std::string f = Paths::canonical(folder);
        ops.push_back(
            NewOp{++seq, f, OpKind::mkdir, f, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt});
    }
    for (const auto& pi : items) {
        const std::string path = Paths::canonical(pi.item.url);
        const std::string& rule = pi.ruleName;
        if (pi.compressTo)
            ops.push_back(NewOp{++seq, path, OpKind::zip, path, Paths::canonical(*pi.compressTo),
                                pi.item.size, rule, std::nullopt, std::nullopt});
        if (pi.copyTo)
            ops.push_back(NewOp{++seq, path, OpKind::copy, path, Paths::canonical(*pi.copyTo), pi.item.size,
                                rule, std::nullopt, std::nullopt});
        if (!pi.addTags.empty())
            ops.push_back(NewOp{++seq, path, OpKind::tag, path, jsonList(pi.addTags), 0, rule,
                                jsonList(pi.item.tags), std::nullopt});
        if (pi.replaces) {
            const auto replaced = FileItem::read(*pi.replaces, false);
            ops.push_back(NewOp{++seq, path, OpKind::trash, Paths::canonical(*pi.replaces), std::nullopt,
                                replaced ? replaced->size : 0, rule, std::string("replaced"), std::nullopt});
        }
        if (pi.trash)
            ops.push_back(NewOp{++seq, path, OpKind::trash, path, std::nullopt, pi.item.size, rule,
                                std::nullopt, pi.item.dateAdded});
        else if (pi.moveTo)
            ops.push_back(NewOp{++seq, path, OpKind::move, path, Paths::canonical(*pi.moveTo), pi.item.size,
                                rule, std::nullopt, pi.item.dateAdded});
    }

    // Journal first: nothing is touched unless the run and all its operations are stored.
    std::vector<std::int64_t> ids;
    bool begun = false;
    try {
        m_store.beginRun(runID, plan, trigger);
        begun = true;
        ids = m_store.insertOps(runID, ops);
    } catch (const std::exception& e) {
        if (begun) {
            try {
                m_store.db().run("DELETE FROM runs WHERE id=?", {runID});
            } catch (const std::exception&) {
            }
        }
        throw SorvError::journalUnavailable(e.what());
    }
    try {
        m_store.db().run("UPDATE runs SET skipped=? WHERE id=?",
                         {static_cast<int>(plan.skipped.size()), runID});
    } catch (const std::exception&) {
    }

    std::vector<OpUpdate> pending;
    auto lastFlush = Clock::now();
    std::set<std::string> failedItems;
    std::vector<std::string> touched;
    RunOutcome outcome;
    const int total = static_cast<int>(
        std::count_if(ops.begin(), ops.end(), [](const NewOp& o) { return o.kind != OpKind::mkdir; }));
    int done = 0;
    bool cancelled = false;
    const std::vector<std::string> roots{plan.source, plan.root, checked};

    // The guard's checker remembers the resolved form of each folder it has judged, which
    // spares resolving the same folders for every item. It is made afresh with every batch
    // of results (250 operations or about half a second), so a folder swapped for a link
    // while the run goes on is judged by what it has become.
    std::optional<Guard::Checker> checker;

    auto flush = [&](bool force) {
        if (pending.empty()) return;
        if (!force && pending.size() < kBatchSize && Clock::now() - lastFlush <= kBatchInterval) return;
        lastFlush = Clock::now();
        checker.reset();
        try {
            m_store.update(pending);
            pending.clear();
        } catch (const std::exception&) {
            // Kept for the next flush; the journal lags by one batch at most.
        }
    };

    auto refused = [&](const NewOp& op) -> std::optional<std::string> {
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
        if (!checker) checker.emplace(roots);
        for (const auto* p : paths)
            if (auto why = checker->refusal(*p)) return why;
        return std::nullopt;
    };

    for (size_t i = 0; i < ops.size(); ++i) {
        const NewOp& op = ops[i];
        const std::int64_t id = ids.at(i);
        if (cancelled || failedItems.count(op.item)) {
            pending.push_back(opResult(id, OpState::skipped));
            continue;
        }
        if (op.kind != OpKind::mkdir) {
            if (isCancelled && isCancelled()) {
                cancelled = true;
                pending.push_back(opResult(id, OpState::skipped));
                continue;
            }
            ++done;
            if (progress) progress(RunProgress{done, total, path::lastComponent(op.item)});
        }
        OpUpdate update = opResult(id, OpState::done);
        std::optional<std::string> message;
        bool noTrash = false;
        if (auto why = refused(op)) {
            message = friendly(SorvError::protectedFolder("Protected, so left alone: " + *why));
        } else {
            try {
                const Performed result = perform(op);
                update.dst = result.dst;
                update.extra = result.extra;
                // Where the item (or the new copy or archive) is, so that an undo can tell
                // it from anything that takes its name later.
                if (op.kind == OpKind::move || op.kind == OpKind::copy || op.kind == OpKind::zip) {
                    const auto where = result.dst ? result.dst : op.dst;
                    if (where)
                        if (auto ident = ItemChecks::identity(*where)) {
                            update.fileID = ident->id;
                            update.fileSize = ident->size;
                        }
                }
                if (op.kind == OpKind::move || (op.kind == OpKind::trash && op.src == op.item))
                    touched.push_back(path::deletingLastComponent(op.src));
            } catch (const SorvError& e) {
                message = friendly(e);
                noTrash = e.code() == SorvError::Code::noTrash;
            } catch (const std::exception& e) {
                message = friendly(e);
            }
        }
        if (message) {
            update = opResult(id, OpState::failed, message);
            if (noTrash) update.extra = "notrash";
            if (op.kind != OpKind::mkdir) {
                failedItems.insert(op.item);
                outcome.errors.push_back({op.item, *message});
            }
        }
        pending.push_back(std::move(update));
        flush(false);
    }

    for (int attempt = 1; attempt <= kFinalAttempts && !pending.empty(); ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(kBatchInterval);
        flush(true);
    }
    pending.clear(); // whatever could not be written is settled from the disk below

    m_store.reconcile(runID);

    if (!cancelled && plan.options.removeEmptyFolders && plan.options.includeSubfolders) {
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
        for (const auto& folder : sorted) {
            if (!isEffectivelyEmpty(folder)) continue;
            const std::string f = Paths::canonical(folder);
            const NewOp op{++seq,        f,           OpKind::trashEmpty, f, std::nullopt, 0, std::nullopt,
                           std::nullopt, std::nullopt};
            std::vector<std::int64_t> one;
            try {
                one = m_store.insertOps(runID, {op});
            } catch (const std::exception&) {
                continue;
            }
            if (one.empty()) continue;
            OpUpdate update = opResult(one.front(), OpState::done);
            try {
                const Performed result = perform(op);
                update.dst = result.dst;
                update.extra = result.extra;
            } catch (const std::exception& e) {
                update = opResult(one.front(), OpState::failed, friendly(e));
            }
            try {
                m_store.update({update});
            } catch (const std::exception&) {
            }
        }
    }

    const RunStatus status = cancelled                ? RunStatus::stopped
                             : outcome.errors.empty() ? RunStatus::done
                                                      : RunStatus::failed;
    try {
        m_store.finishRun(runID, status);
    } catch (const std::exception&) {
    }
    if (auto record = m_store.run(runID)) {
        outcome.run = *record;
    } else {
        RunRecord r;
        r.id = runID;
        r.profileName = plan.profileName;
        r.source = plan.source;
        r.trigger = trigger;
        r.started = DateTime::now();
        r.status = status;
        r.failed = static_cast<int>(outcome.errors.size());
        outcome.run = r;
    }
    return outcome;
}

} // namespace sorv
