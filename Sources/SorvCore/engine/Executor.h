#pragma once
// Carries out an approved plan on the disk, journal first.
//
// `run` writes the run and every operation it is going to perform to the journal before
// the first file is touched, performs them in order, writes their results back in
// batches, settles anything the disk must decide, removes folders the tidy emptied (when
// the setup asks for it) and finishes the run with its totals. A crash at any point leaves
// a journal from which a later start can tell what happened and from which every finished
// operation can be put back (`Undoer`).
//
// Every operation that changes the disk keeps three rules:
//  - an existing item is never replaced (no-replace renames; an occupied target fails
//    before anything is done);
//  - anything written to another disk is written under a hidden temporary name in the
//    target folder, flushed to the disk, and given its final name only when complete;
//  - an item leaves its disk (to the Trash) only after its copy there has been verified
//    and made durable.
//
// Ownership and threads: one `Executor` per engine facade, holding a reference to the
// facade's `Store`. `run` and `perform` are synchronous on the caller's thread; the facade's
// folder claim keeps two runs off one folder. The volume cache is guarded by its own lock.
// The static helpers keep no state and may run on any thread.

#include "journal/JournalRecords.h"
#include "model/Plan.h"
#include "model/Profile.h"
#include "platform/ItemChecks.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorv {

class Store;

/// Progress of a running tidy.
struct RunProgress {
    int done = 0;        // operations other than folder creations started so far, this one included
    int total = 0;       // operations other than folder creations in the run
    std::string current; // name of the item the current operation works on
};

/// The result of a tidy.
struct RunOutcome {
    struct Error {
        std::string path;    // the journal path of the item
        std::string message; // what went wrong, for the user
        bool operator==(const Error&) const = default;
    };
    RunRecord run;             // as the journal holds it once finished
    std::vector<Error> errors; // one per failed operation other than a folder creation, in order
    /// Set when results could not be written to the journal even after their retries: the
    /// sentence for the user. The run then stopped starting operations and was not
    /// finished as a success; it is settled from the disk, so every moved item can be put
    /// back. A tidy with this set failed as a whole.
    std::optional<std::string> journalError;
};

class Executor {
  public:
    using Identity = ItemChecks::Identity;

    /// The result of one successful operation.
    struct Performed {
        std::optional<std::string> dst; // where the item ended up when the journal does not know it yet
        std::optional<std::string>
            extra; // "cross:" + the source's place in the Trash after a move to another disk
        // The identity of the item where it ended up, when the operation knows it: a rename
        // keeps the item's identity; an item moved to the Trash is looked at there.
        std::optional<Identity> identity;
        bool operator==(const Performed&) const = default;
    };

    /// Moves an item to the Trash; gives its place there (absent when unknown) or throws.
    using TrashFunction = std::function<std::optional<std::string>(const std::string& path)>;
    /// Decides whether an item and a destination folder are on the same disk.
    using VolumeOverride = std::function<bool(const std::string& item, const std::string& folder)>;

    static constexpr const char* kPartialPrefix = ".sorvane-partial-";

    explicit Executor(Store& store);

    /// Carries out the plan's included items, in plan order. Throws `SorvError::missingFolder`
    /// when the plan's root (or, for a dated output folder, its parent) is missing, and
    /// `SorvError::journalUnavailable` when the journal cannot record the run; in both cases
    /// nothing was touched. Every other failure is recorded on its operation and listed in
    /// the outcome. When results cannot be written to the journal even after their retries,
    /// no further operation starts and the outcome carries `journalError`. `progress` and
    /// `isCancelled` are called on this thread.
    [[nodiscard]] RunOutcome run(const Plan& plan, RunTrigger trigger,
                                 const std::function<void(const RunProgress&)>& progress = {},
                                 const std::function<bool()>& isCancelled = {});

    /// Carries out one journaled operation (reads its kind, `src` and `dst` only). Throws
    /// the failure; the disk is then as the operation found it (temporary items removed).
    /// `source`, when given, is what a look at the item an instant before told; a move then
    /// does not look again.
    Performed perform(const NewOp& op, const ItemChecks::Status* source = nullptr);

    /// Device of a folder (or its nearest existing parent) as text, cached per run.
    std::optional<std::string> volume(const std::string& folder);
    /// The folder holds nothing but desktop junk (".DS_Store", "Icon\r", ".localized").
    static bool isEffectivelyEmpty(const std::string& path);
    /// The names `isEffectivelyEmpty` disregards.
    static const std::vector<std::string>& junkNames();
    /// The sentence recorded and shown for an error.
    static std::string friendly(const std::exception& error);
    static std::string friendly(const std::exception_ptr& error);

    /// An item's tags (comma-separated in one attribute; pieces trimmed, empty ones
    /// dropped), and writing them back (an empty list removes the attribute). Throws a
    /// `FileError` when the item cannot hold tags or a tag holds a comma. The same reading
    /// as the scan's (`Tags`).
    static std::vector<std::string> readTags(const std::string& path);
    static void writeTags(const std::string& path, const std::vector<std::string>& tags);

    /// The temporary name of a copy. It keeps as much of the final name as fits the file
    /// system's 255-byte limit, cut between characters. (A change of letter case passes
    /// through the hidden name of `CaseRename`.)
    static std::string partialPath(const std::string& finalPath);
    /// Removes, in the folder of `finalPath`, temporary copies meant to become `finalPath`
    /// that a crashed run or undo left behind.
    static void removePartials(const std::string& finalPath);
    /// Clears what an interrupted `run` can leave behind: temporary copies of its moves,
    /// copies and archives, and the copy on another disk that a move made before the run
    /// died, its original still in place. Such a copy is removed only when everything
    /// shows that this run made it: the move never reported a result (a failed move
    /// leaves no copy, so what is at its target is the user's), the item is on another
    /// disk, it came into being while the run was alive, and it is the same as the
    /// original down to every file (`sameTree`). Anything else at a target stays. An item
    /// left under the hidden name of a change of letter case gets a proper name back.
    static void removeLeftovers(const RunRecord& run, const std::vector<OpRecord>& ops);
    /// Clears the disk after the journal has settled an interrupted run: its leftovers
    /// (`removeLeftovers`: a hidden partial copy is the run's own file, its original intact),
    /// then the folders it made that are empty now, innermost first, each journaled as put
    /// back (`undone`). A folder counts as the run's only when it came into being while the
    /// run was alive. Any other run is left alone; journal errors are ignored.
    static void clearInterrupted(Store& store, const std::string& runID);

    TrashFunction trashItem;
    VolumeOverride volumeOverride;

  private:
    Performed move(const std::string& src, const std::string& dst, const ItemChecks::Status* known);
    Performed moveAcross(const std::string& src, const std::string& dst);
    Performed caseOnlyRename(const std::string& src, const std::string& dst);
    Performed copyItem(const std::string& src, const std::string& dst);
    Performed tag(const std::string& src, const std::optional<std::string>& dst);
    Performed zip(const std::string& src, const std::string& dst);
    Performed trash(const std::string& src);
    Performed trashEmptyFolder(const std::string& src);

    Store& m_store;
    std::unordered_map<std::string, std::string> m_volumeCache;
    std::mutex m_cacheLock;
};

} // namespace sorv
