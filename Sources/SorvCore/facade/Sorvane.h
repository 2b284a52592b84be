#pragma once
// The engine facade: the one door through which both programs preview, tidy, tidy
// automatically and undo. One instance serves one data folder; the app keeps one for its
// whole life, the command-line tool builds one per command.
//
// It owns the journal `Store` and the `Executor`, `Undoer` and `Learner` built on it, all
// living as long as the facade. The programs also reach `store()` and `learner()` directly
// for history, settings, setups and lessons.
//
// No two runs (tidy or undo) work on one folder at the same time: each claims its source
// folder first, inside this process through a set of busy keys and between processes
// through a file lock in the data folder's "locks" subfolder (see FolderClaim.h), and
// releases the claim on every way out, exceptions included. A preview takes no claim and
// may run while its folder is being tidied.
//
// Threads: `preview`, `tidy`, `tidyNow` and `undo` run on the caller's (background)
// thread and may run at the same time as each other on different folders; the facade's
// own state is only the claims, guarded by their mutex. The services guard themselves.
// `progress` and `isCancelled` are called on the calling thread.
//
// Failure: opening throws what opening the store throws. `preview` throws
// `SorvError::protectedFolder` for a protected source or destination and passes the
// scanner's errors on; `tidy` throws `SorvError::busy` when the folder is claimed (nothing
// journaled) and passes the executor's errors on; `undo` throws `SorvError::noSuchRun` and
// `SorvError::busy`. Per-item failures come back in the outcomes.

#include "engine/Executor.h"
#include "engine/FolderClaim.h"
#include "engine/Undoer.h"
#include "journal/Learner.h"
#include "journal/Store.h"
#include "model/Plan.h"
#include "model/Profile.h"
#include "model/Safety.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

class Sorvane {
  public:
    using Progress = std::function<void(const RunProgress&)>;
    using UndoProgress = std::function<void(int done, int total)>;
    using IsCancelled = std::function<bool()>;

    /// The plan an automatic tidy looked at (after its filtering) and the outcome when a
    /// run took place.
    struct TidyNowResult {
        Plan plan;
        std::optional<RunOutcome> outcome;
    };

    /// Skip reason of an item an automatic run leaves alone because the user undid its move.
    static constexpr const char* kPutBackReason =
        "You put this back with Undo, so automatic tidying leaves it alone";

    /// Opens the engine on the data folder: the store (created when missing), the "locks"
    /// subfolder (a failure only makes claims process-local), then settles runs that a
    /// process which has since gone left running or undoing, and deletes runs older than
    /// the history setting.
    explicit Sorvane(const std::string& folder);
    Sorvane(const Sorvane&) = delete;
    Sorvane& operator=(const Sorvane&) = delete;

    /// The plan of a tidy of the setup; changes no file. Learns from what the user did by
    /// hand first, for stored setups only (a setup made up for one command has a new id
    /// every time, so learning on it would only pile up settings rows).
    [[nodiscard]] Plan preview(const Profile& profile, RunTrigger trigger,
                               const IsCancelled& isCancelled = {});

    /// Carries out the plan's included items under the claim of its source folder, then
    /// stamps the stored setup's last-run date.
    [[nodiscard]] RunOutcome tidy(const Plan& plan, RunTrigger trigger, const Progress& progress,
                                  const IsCancelled& isCancelled = {});

    /// Preview and, when nothing calls for the user, tidy in one call. Automatic triggers
    /// (watch, schedule) drop items the user put back with Undo and tidy only when
    /// `AutomationPolicy::waitingReason` finds no reason to wait.
    [[nodiscard]] TidyNowResult tidyNow(const Profile& profile, RunTrigger trigger,
                                        const Progress& progress = {}, const IsCancelled& isCancelled = {});

    /// Puts a run back, whole or only the item with the journal path `item`, under the claim
    /// of the run's source folder, and feeds what was put back to the learner.
    [[nodiscard]] UndoOutcome undo(const std::string& runID, const std::optional<std::string>& item,
                                   bool renameOnClash, const UndoProgress& progress = {});

    /// Takes the claim of a folder by its claim key; absent when it is busy here or locked
    /// by another process. The claim lasts as long as the guard.
    [[nodiscard]] std::optional<FolderClaim> claim(const std::string& key) { return m_claims.claim(key); }

    /// Whether this process holds the claim of the setup's source folder.
    [[nodiscard]] bool isBusy(const Profile& profile) const;

    /// The claim key of a folder: the identity (device and inode) of the folder its path
    /// leads to, links followed, so that every path to one folder (through links or bind
    /// mounts) meets one claim. A folder that is not there (the source of an old run) is
    /// keyed by its standardized path with the parent's links resolved, in its own case.
    [[nodiscard]] static std::string claimKey(std::string_view folderPath);

    Store& store() const { return *m_store; }
    Executor& executor() const { return *m_executor; }
    Undoer& undoer() const { return *m_undoer; }
    Learner& learner() const { return *m_learner; }
    const std::string& lockFolder() const { return m_claims.lockFolder(); }

  private:
    [[nodiscard]] FolderClaim claimOrThrow(const std::string& folderPath);

    // Built in this order: the store creates the data folder (private) before anything
    // is put in it.
    std::unique_ptr<Store> m_store;
    Safety::OwnDataFolder m_ownData; // never tidied while this engine is open
    FolderClaims m_claims;
    std::unique_ptr<Executor> m_executor;
    std::unique_ptr<Undoer> m_undoer;
    std::unique_ptr<Learner> m_learner;
};

} // namespace sorv
