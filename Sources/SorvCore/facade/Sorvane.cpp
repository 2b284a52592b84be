#include "facade/Sorvane.h"

#include "automation/AutomationPolicy.h"
#include "engine/Planner.h"
#include "model/Paths.h"
#include "values/PathText.h"

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <unordered_set>

namespace sorv {

namespace {

/// Creates the folder with any missing parents; failures are left for the caller to notice.
void makeFolders(const std::string& folder) {
    std::string current;
    for (size_t i = 0; i < folder.size();) {
        size_t j = folder.find('/', i + 1);
        if (j == std::string::npos) j = folder.size();
        current = folder.substr(0, j);
        if (!current.empty()) ::mkdir(current.c_str(), 0700);
        i = j;
    }
}

std::string lockFolderOf(const Store& store) {
    const std::string locks = path::appending(store.folder(), "locks");
    // A failure leaves claims working inside this process only (the lock files cannot open).
    makeFolders(locks);
    return locks;
}

} // namespace

Sorvane::Sorvane(const std::string& folder)
    : m_store(std::make_unique<Store>(folder)), m_ownData(m_store->folder()),
      m_claims(lockFolderOf(*m_store)), m_executor(std::make_unique<Executor>(*m_store)),
      m_undoer(std::make_unique<Undoer>(*m_store)), m_learner(std::make_unique<Learner>(*m_store)) {
    // A settled tidy may have left a hidden partial copy and the folders made for it.
    for (const std::string& runID : m_store->settleInterrupted())
        Executor::clearInterrupted(*m_store, runID);
    // Every start prunes, also that of a reading command: it must not wait on a tidy
    // another program is writing.
    (void)m_store->pruneRuns(m_store->historyDays());
}

std::string Sorvane::claimKey(std::string_view folderPath) {
    const std::string folder = path::standardize(folderPath);
    // A link to the folder, a link among its parents and a bind mount of it all lead to
    // one folder, and must meet one claim: the key is what the path leads to.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "folder " + std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
               std::to_string(static_cast<unsigned long long>(st.st_ino));
    return Paths::canonical(folder);
}

bool Sorvane::isBusy(const Profile& profile) const {
    return m_claims.isClaimed(claimKey(path::expandTilde(profile.sourcePath)));
}

FolderClaim Sorvane::claimOrThrow(const std::string& folderPath) {
    auto claim = m_claims.claim(claimKey(folderPath));
    if (!claim) throw SorvError::busy();
    return std::move(*claim);
}

Plan Sorvane::preview(const Profile& profile, RunTrigger trigger, const IsCancelled& isCancelled) {
    const bool learning = m_learner->enabled();
    if (learning) {
        // Only a stored setup keeps its id from one preview to the next; what the learner
        // remembers of a made-up one could never be used again.
        bool stored = false;
        for (const Profile& p : m_store->profiles())
            if (p.id == profile.id) stored = true;
        if (stored) {
            m_learner->checkMovedOut(profile, DateTime::now());
            m_learner->observe(profile, DateTime::now());
        }
    }
    std::vector<Lesson> lessons = m_learner->lessons();
    if (!learning) std::erase_if(lessons, [](const Lesson& l) { return l.kind != Lesson::Kind::leaveAlone; });
    const IgnoreList ignore = m_store->ignoreList();
    const std::set<std::string> failedForWantOfTrash = m_store->cantMove();
    const std::unordered_set<std::string> cantMove(failedForWantOfTrash.begin(), failedForWantOfTrash.end());
    // The source and destination checks, the scan, the plan and the merge of both lists of
    // items left alone (the scanner's first) are the planner's single entry.
    return Planner::plan(profile, ignore, lessons, cantMove, trigger, DateTime::now(), isCancelled);
}

RunOutcome Sorvane::tidy(const Plan& plan, RunTrigger trigger, const Progress& progress,
                         const IsCancelled& isCancelled) {
    FolderClaim claim = claimOrThrow(plan.source);
    RunOutcome outcome = m_executor->run(plan, trigger, progress, isCancelled);
    // A program that keeps the journal open beside others would otherwise let its log
    // grow with every run.
    (void)m_store->checkpoint();
    if (plan.profileID) {
        for (Profile p : m_store->profiles()) {
            if (p.id != *plan.profileID) continue;
            p.lastRun = DateTime::now();
            try {
                m_store->save(p);
            } catch (const std::exception&) {
                // The run itself succeeded; a missing last-run stamp only delays a schedule.
            }
            break;
        }
    }
    return outcome;
}

Sorvane::TidyNowResult Sorvane::tidyNow(const Profile& profile, RunTrigger trigger, const Progress& progress,
                                        const IsCancelled& isCancelled) {
    TidyNowResult result{preview(profile, trigger, isCancelled), std::nullopt};
    Plan& plan = result.plan;
    if (trigger == RunTrigger::watch || trigger == RunTrigger::schedule) {
        for (PlanItem& item : plan.items) {
            if (!item.include || !m_store->wasPutBack(item.item.url)) continue;
            item.include = false;
            plan.skipped.push_back(SkippedItem{item.item.url, kPutBackReason});
        }
        std::erase_if(plan.items, [](const PlanItem& item) { return !item.include; });
        if (plan.includedCount() > 0 && !AutomationPolicy::waitingReason(plan, profile))
            result.outcome = tidy(plan, trigger, progress, isCancelled);
    } else if (plan.includedCount() > 0) {
        result.outcome = tidy(plan, trigger, progress, isCancelled);
    }
    return result;
}

UndoOutcome Sorvane::undo(const std::string& runID, const std::optional<std::string>& item,
                          bool renameOnClash, const UndoProgress& progress) {
    std::optional<RunRecord> run = m_store->run(runID);
    if (!run) throw SorvError::noSuchRun();
    if (run->status == RunStatus::running || run->status == RunStatus::undoing) {
        m_store->recoverIfAbandoned(runID);
        if (auto again = m_store->run(runID)) run = std::move(again);
    }
    if (run->status == RunStatus::running) throw SorvError::busy();
    if (m_store->isBeingUndoneElsewhere(runID)) throw SorvError::busy();

    FolderClaim claim = claimOrThrow(run->source);
    if (auto now = m_store->run(runID); now && now->status == RunStatus::undoing)
        m_store->reconcileUndo(runID);

    UndoOutcome outcome = m_undoer->undo(runID, item, renameOnClash, progress);
    (void)m_store->checkpoint();

    // What was put back, as the journal holds it (the undoer reads it back when the journal
    // had to settle it from the disk).
    static const std::vector<OpRecord> kNone;
    const std::vector<OpRecord>& reversed = outcome.reversed ? *outcome.reversed : kNone;
    m_learner->learnFromUndo(*run, reversed,
                             item ? Learner::UndoScope::singleItem : Learner::UndoScope::wholeRun);
    return outcome;
}

} // namespace sorv
