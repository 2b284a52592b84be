#pragma once
// The journal's records: one `RunRecord` per run (a tidy, and later its undo) in table
// `runs`, one `OpRecord` per file operation of a run in table `ops`, the states that
// drive them, and the two records through which the engine hands operations in
// (`NewOp`) and writes their results back (`OpUpdate`).
//
// Enumerations are stored as the text of their case name. Reading a stored text that is
// not a case name gives no value; the row mappings then fall back to a fixed case
// (trigger `manual`, run `done`, kind `move`, state `planned`), so a row written by a
// newer version still reads.
//
// What each operation's columns hold, by kind:
//   kind        src                       dst                               extra
//   mkdir       folder to create          -                                 -
//   move        item before the tidy      target (a result may correct it)  "notrash" | "cross:<trash path>"
//   copy        the item                  the copy                          -
//   zip         the item                  the archive                       -
//   trash       path trashed              its place in the Trash, if known  "replaced" (an older item at
//                                                                            the destination made room)
//   trashEmpty  empty folder removed      its place in the Trash, if known  -
//   tag         the item                  tags added (JSON list)            tags before (JSON list)
//
// Plain values; any thread may use them.

#include "journal/SQLite.h"
#include "model/Profile.h"
#include "values/DateTime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sorv {

enum class RunStatus { running, done, stopped, failed, interrupted, undone, partlyUndone, undoing };
inline constexpr std::array allRunStatuses{
    RunStatus::running,     RunStatus::done,   RunStatus::stopped,      RunStatus::failed,
    RunStatus::interrupted, RunStatus::undone, RunStatus::partlyUndone, RunStatus::undoing};
std::optional<RunStatus> runStatusFromRaw(std::string_view text);
std::string_view raw(RunStatus status);
/// The status shown to the user ("Had problems", "Being put back"...).
std::string_view label(RunStatus status);

enum class OpKind { mkdir, move, copy, trash, trashEmpty, tag, zip };
inline constexpr std::array allOpKinds{OpKind::mkdir,      OpKind::move, OpKind::copy, OpKind::trash,
                                       OpKind::trashEmpty, OpKind::tag,  OpKind::zip};
std::optional<OpKind> opKindFromRaw(std::string_view text);
std::string_view raw(OpKind kind);

// planned: journaled, not yet carried out; done; failed (error says why); skipped (not
// carried out); undone; undoFailed (error says why); unknown (a crash left it half-way and
// the disk could not tell; error tells the user where to look); undoing (marked for
// reversal, result not yet written).
enum class OpState { planned, done, failed, skipped, undone, undoFailed, unknown, undoing };
inline constexpr std::array allOpStates{OpState::planned, OpState::done,   OpState::failed,
                                        OpState::skipped, OpState::undone, OpState::undoFailed,
                                        OpState::unknown, OpState::undoing};
std::optional<OpState> opStateFromRaw(std::string_view text);
std::string_view raw(OpState state);

struct RunRecord {
    std::string id;                       // upper-case UUID text
    std::optional<std::string> profileID; // upper-case UUID text; absent without a setup
    std::string profileName;
    std::string source; // path of the folder tidied
    RunTrigger trigger = RunTrigger::manual;
    DateTime started;
    std::optional<DateTime> finished;
    RunStatus status = RunStatus::running;
    // Counts are read whole from their 64-bit columns.
    std::int64_t moved = 0;   // moves that happened
    std::int64_t trashed = 0; // trashes that happened
    std::int64_t copied = 0;  // copies done
    std::int64_t skipped = 0; // items the plan listed as skipped
    std::int64_t failed = 0;  // operations that failed
    std::int64_t bytes = 0;
    std::int64_t foldersRemoved = 0;
    std::optional<std::string> note;

    /// moved + trashed + copied (at most the largest 64-bit count).
    std::int64_t touched() const;
    /// A finished run that changed something and is not already (being) put back.
    bool canUndo() const;
    /// One sentence: "Sorted 3 items, copied 2, moved 1 to the Trash in Downloads."
    std::string summary() const;

    bool operator==(const RunRecord&) const = default;
};

struct OpRecord {
    std::int64_t id = 0; // row id, increasing in insertion order
    std::string runID;
    int seq = 0; // from 1, in the order the engine carries the operations out
    std::string item;
    OpKind kind = OpKind::move;
    std::string src;
    std::optional<std::string> dst;
    std::int64_t size = 0;
    std::optional<std::string> rule;
    OpState state = OpState::planned;
    std::optional<std::string> error;
    std::optional<std::string> extra;
    std::optional<DateTime> added;        // the item's date added as scanned
    std::optional<std::string> fileID;    // identity of the item where the operation put it
    std::optional<std::int64_t> fileSize; // its size, recorded with fileID

    bool operator==(const OpRecord&) const = default;
};

/// An operation to journal before any file is touched; stored as `planned`.
struct NewOp {
    int seq = 0;
    std::string item;
    OpKind kind = OpKind::move;
    std::string src;
    std::optional<std::string> dst;
    std::int64_t size = 0;
    std::optional<std::string> rule;
    std::optional<std::string> extra;
    std::optional<DateTime> added;
};

/// A result for one journaled operation. `state` and `error` always replace the stored
/// values (an absent error clears it); the others replace them only when present.
struct OpUpdate {
    std::int64_t id = 0;
    OpState state = OpState::done;
    std::optional<std::string> dst;
    std::optional<std::string> error;
    std::optional<std::string> extra;
    std::optional<std::string> fileID;
    std::optional<std::int64_t> fileSize;
};

/// A result for operation `id` carrying only its state and error; fields left absent keep
/// their stored values unless the caller fills them in.
inline OpUpdate opResult(std::int64_t id, OpState state, std::optional<std::string> error = std::nullopt) {
    OpUpdate u;
    u.id = id;
    u.state = state;
    u.error = std::move(error);
    return u;
}

/// One row of a `runs` query as a record (missing texts empty, missing counts 0, a missing
/// start the current time, unknown enumeration texts their fallback case).
RunRecord runRecord(const Row& row);
/// One row of an `ops` query as a record; `fileSize` only from an integer column.
OpRecord opRecord(const Row& row);
OpRecord opRecord(const RowView& row);

} // namespace sorv

template <> struct std::hash<sorv::RunRecord> { size_t operator()(const sorv::RunRecord& r) const noexcept; };
template <> struct std::hash<sorv::OpRecord> { size_t operator()(const sorv::OpRecord& o) const noexcept; };
