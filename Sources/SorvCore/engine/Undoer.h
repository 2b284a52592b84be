#pragma once
// Puts a journaled tidy back: the whole run, or the operations of one item.
//
// Works from the journal alone, so a tidy can be undone after a quit or a crash, from
// either program. Operations are reversed newest first (a replaced item comes back only
// after the item that replaced it has left its place); results are written back in
// batches; an item whose old place is taken can come back under a "(restored)" name; an
// item that left its disk is copied back, verified and made durable before its other
// copy is removed. Nothing is ever deleted that the tidy did not put there: a folder the
// tidy created goes only when it holds nothing but desktop junk.
//
// Ownership and threads: one `Undoer` per engine facade, holding a reference to the
// facade's `Store`. `undo` is synchronous on the caller's thread; the facade's folder claim
// keeps a tidy or another undo off the same folder, and the run's owner identity lets a
// later process tell a live undo from an abandoned one.

#include "journal/JournalRecords.h"
#include "platform/ItemChecks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorv {

class Store;

/// One operation that was not put back.
struct UndoProblem {
    OpRecord op;         // as read before the undo
    std::string message; // what went wrong, for the user

    std::int64_t id() const { return op.id; }
    bool operator==(const UndoProblem&) const = default;
};

/// The result of one undo.
struct UndoOutcome {
    int restored = 0; // operations other than folder creations and tags reversed (or needing nothing)
    int total = 0;    // operations other than folder creations and tags taken on
    std::vector<UndoProblem> problems;    // failed reversals other than folder creations, in the order tried
    RunStatus status = RunStatus::undone; // the run's status afterwards, as the journal holds it
    std::optional<std::string> error;     // the undo could not start; nothing changed
    /// Set when the results could not be written to the journal even after their retries
    /// and settling them from the disk could not be written either: the run stays undoing
    /// and is settled from the disk at the next start. An undo with this set failed.
    std::optional<std::string> journalError;
    /// The operations this undo put back, as the journal now holds them, in `seq` order.
    /// When the journal's record of them had to be settled from the disk, they are what the
    /// journal holds as put back that was not put back before this undo. Always set by
    /// `Undoer::undo`.
    std::optional<std::vector<OpRecord>> reversed;

    /// The sentence the app and the command-line tool show.
    std::string summary() const;

  private:
    /// What was put back, in one sentence.
    std::string reversals() const;
};

class Undoer {
  public:
    /// The sentence to record and show for an operation that cannot be reversed.
    class UndoFailure : public std::runtime_error {
      public:
        explicit UndoFailure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
    };

    explicit Undoer(Store& store);

    /// Reverses the run's operations in state done, undoFailed, unknown or undoing (only
    /// those whose item is `item`, when given), newest first. Never throws.
    [[nodiscard]] UndoOutcome undo(const std::string& runID, const std::optional<std::string>& item,
                                   bool renameOnClash,
                                   const std::function<void(int done, int total)>& progress = {});

    /// Reverses one operation; throws when it cannot be reversed.
    void reverse(const OpRecord& op, bool renameOnClash);
    /// Moves the item at `from` back to `to` (or a free "(restored)" name beside it) and
    /// gives where it ended up.
    std::string putBack(const std::string& from, const std::string& to, bool renameOnClash);
    /// Puts the item at `from` at the free path `at`, across disks if need be.
    void place(const std::string& from, const std::string& at);

    /// The first free "Name (restored).ext", "Name (restored 2).ext"… beside `url`,
    /// shortened when needed so the name fits the 255-byte limit.
    static std::string freeName(const std::string& url);
    /// An item exists at the path (following links), or the path is a dangling link.
    static bool exists(const std::string& path);
    /// The item now at a move's destination (or where later runs moved it on, on the same
    /// disk) is known not to be the one the move put there.
    static bool isDifferentItem(const OpRecord& op, const std::string& at);
    /// The same, with the item's status at `at` already read.
    static bool isDifferentItem(const OpRecord& op, const std::string& at, const ItemChecks::Status& now);

  private:
    /// What one undo learns once and uses for many operations.
    struct Pass {
        std::optional<std::string> location; // where the operation's item is now, read beforehand
        std::string folder;                  // the folder whose identity is known
        std::optional<std::pair<unsigned long long, unsigned long long>> folderIdentity;
    };
    void reverse(const OpRecord& op, bool renameOnClash, Pass& pass);
    std::string putBack(const std::string& from, const std::string& to, bool renameOnClash, bool taken);
    void placeMakingFolder(const std::string& from, const std::string& at);
    void restoreAdded(const OpRecord& op, const std::string& where, Pass& pass);
    void takeOutOfTrash(const OpRecord& op, bool renameOnClash, Pass& pass);
    void removeCreatedFolder(const std::string& folder);
    /// Completes a put-back across disks that stopped before removing the item's other
    /// copy at `now`; false when the item at the old place is not that copy back.
    bool finishEarlierCopyBack(const OpRecord& op, const std::string& now);
    /// The item at a copy's or archive's `dst` is the one the run made.
    bool isMadeCopy(const OpRecord& op) const;

    Store& m_store;
};

} // namespace sorv
