/*
 * Turns rows of the journal into records, and works out from a record whether its run can be
 * undone, how it reads as a sentence and how it hashes. The name tables serve both directions, so
 * a text given by `raw` is one the row readers recognize. Counts are taken from the row without a
 * range check, which is why sums of them go through a saturating helper. Nothing here keeps state
 * between calls.
 */
#include "journal/JournalRecords.h"

#include "values/EnumText.h"
#include "values/PathText.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace sorv {

namespace {

// Entries follow the declaration order of `RunStatus`, and must keep doing so: a case and its text
// are matched by position. A changed spelling would make rows already stored read back as the
// fallback case.
constexpr std::array<std::string_view, 8> kRunStatusNames{"running",     "done",   "stopped",      "failed",
                                                          "interrupted", "undone", "partlyUndone", "undoing"};
// Display texts in the same case order as the names above. They are not read back from the
// journal, so their wording can change freely.
constexpr std::array<std::string_view, 8> kRunStatusLabels{
    "Running", "Done", "Stopped", "Had problems", "Interrupted", "Undone", "Partly undone", "Being put back"};
constexpr std::array<std::string_view, 7> kOpKindNames{"mkdir",      "move", "copy", "trash",
                                                       "trashEmpty", "tag",  "zip"};
constexpr std::array<std::string_view, 8> kOpStateNames{"planned", "done",       "failed",  "skipped",
                                                        "undone",  "undoFailed", "unknown", "undoing"};

// An operation's place in its run; a stored value beyond an `int` stops at its edge.
template <class R> int seqOf(const R& row) {
    // The clamp comes before the narrowing, since a bare cast would wrap: 4294967297 would turn
    // into 1 and pass for the first operation, whereas here it becomes 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(row.integer("seq"), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Counts as stored can be anything a 64-bit column holds; their sum stops at the largest.
std::int64_t sumOf(std::initializer_list<std::int64_t> counts) {
    std::int64_t sum = 0;
    // Overflow is only possible in the direction of the count being added, so its sign picks the
    // limit. Adding goes on from there, which makes order matter: largest, 1, -5 ends at five
    // below the largest.
    for (std::int64_t c : counts)
        if (__builtin_add_overflow(sum, c, &sum))
            sum = c > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// The shifts of the running hash make the order of fields count, so swapping the values of two
// fields normally changes the result. A zero field still alters the hash because of the added
// constant.
void mix(size_t& h, size_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
template <class T> size_t hashOf(const T& v) {
    return std::hash<T>{}(v);
}
// Chosen over the general template for optionals. An absent value adds a fixed number instead of
// being skipped.
template <class T> size_t hashOf(const std::optional<T>& v) {
    return v ? hashOf(*v) : 0x51ed27u;
}

} // namespace

std::optional<RunStatus> runStatusFromRaw(std::string_view t) {
    return enumtext::fromRaw<RunStatus>(kRunStatusNames, t);
}
std::string_view raw(RunStatus s) {
    return enumtext::text(kRunStatusNames, s);
}
std::string_view label(RunStatus s) {
    return enumtext::text(kRunStatusLabels, s);
}
std::optional<OpKind> opKindFromRaw(std::string_view t) {
    return enumtext::fromRaw<OpKind>(kOpKindNames, t);
}
std::string_view raw(OpKind k) {
    return enumtext::text(kOpKindNames, k);
}
std::optional<OpState> opStateFromRaw(std::string_view t) {
    return enumtext::fromRaw<OpState>(kOpStateNames, t);
}
std::string_view raw(OpState s) {
    return enumtext::text(kOpStateNames, s);
}

std::int64_t RunRecord::touched() const {
    return sumOf({moved, trashed, copied});
}

bool RunRecord::canUndo() const {
    switch (status) {
    case RunStatus::done:
    case RunStatus::stopped:
    case RunStatus::failed:
    case RunStatus::interrupted:
    case RunStatus::partlyUndone:
        // Removed folders count here although `touched` leaves them out, so a run that only
        // cleared away empty folders can still be put back.
        return sumOf({moved, trashed, copied, foldersRemoved}) > 0;
    case RunStatus::running:
    case RunStatus::undone:
    case RunStatus::undoing:
        return false;
    }
    // Reached only by a value outside the enumeration; with no `default` above, a compiler can
    // warn about a newly added case.
    return false;
}

std::string RunRecord::summary() const {
    std::vector<std::string> parts;
    if (moved >= 1) parts.push_back("Sorted " + std::to_string(moved) + (moved == 1 ? " item" : " items"));
    if (copied > 0) parts.push_back("copied " + std::to_string(copied));
    if (trashed >= 1) parts.push_back("moved " + std::to_string(trashed) + " to the Trash");
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? ", " : "") + parts[i];
    if (text.empty()) text = "No changes";
    // Only "Sorted" is written with a capital, so a run without moves needs this: copied 2 and
    // trashed 1 give "Copied 2, moved 1 to the Trash".
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    text += " in " + path::lastComponent(source) + ".";
    if (foldersRemoved > 0)
        text += " Removed " + std::to_string(foldersRemoved) + " empty " +
                (foldersRemoved == 1 ? "folder" : "folders") + ".";
    if (failed > 0) text += " " + std::to_string(failed) + " couldn’t be moved.";
    return text;
}

RunRecord runRecord(const Row& row) {
    RunRecord r;
    r.id = row.string("id").value_or("");
    r.profileID = row.string("profile_id");
    r.profileName = row.string("profile_name").value_or("");
    r.source = row.string("source").value_or("");
    auto trigger = row.string("trigger");
    r.trigger = (trigger ? runTriggerFromRaw(*trigger) : std::nullopt).value_or(RunTrigger::manual);
    // With no readable start, two readings of the same row can differ and compare unequal.
    r.started = row.date("started").value_or(DateTime::now());
    r.finished = row.date("finished");
    auto status = row.string("status");
    // Falls back to `done`, not to the field's default `running`, which `canUndo` refuses and
    // `Sorvane::undo` reports as busy.
    r.status = (status ? runStatusFromRaw(*status) : std::nullopt).value_or(RunStatus::done);
    r.moved = row.int64("moved");
    r.trashed = row.int64("trashed");
    r.copied = row.int64("copied");
    r.skipped = row.int64("skipped");
    r.failed = row.int64("failed");
    r.bytes = row.int64("bytes");
    r.foldersRemoved = row.int64("folders_removed");
    r.note = row.string("note");
    return r;
}

namespace {

// One reading for both kinds of row, so a row read in place gives the same record.
template <class R> OpRecord opRecordOf(const R& row) {
    OpRecord o;
    o.id = row.int64("id");
    o.runID = row.string("run_id").value_or("");
    o.seq = seqOf(row);
    o.item = row.string("item").value_or("");
    auto kind = row.text("kind");
    o.kind = (kind ? opKindFromRaw(*kind) : std::nullopt).value_or(OpKind::move);
    o.src = row.string("src").value_or("");
    o.dst = row.string("dst");
    o.size = row.int64("size");
    o.rule = row.string("rule");
    auto state = row.text("state");
    o.state = (state ? opStateFromRaw(*state) : std::nullopt).value_or(OpState::planned);
    o.error = row.string("error");
    o.extra = row.string("extra");
    o.added = row.date("added");
    o.fileID = row.string("fileid");
    // The type check keeps "no size recorded" apart from a recorded size of 0, which a plain read
    // would merge.
    if (row.isInteger("fsize")) o.fileSize = row.int64("fsize");
    return o;
}

} // namespace

OpRecord opRecord(const Row& row) {
    return opRecordOf(row);
}
OpRecord opRecord(const RowView& row) {
    return opRecordOf(row);
}

} // namespace sorv

// Covers the same fields as the defaulted equality, so equal records hash alike. A field may be
// left out of the hash, but one that equality ignores must not enter it.
size_t std::hash<sorv::RunRecord>::operator()(const sorv::RunRecord& r) const noexcept {
    using namespace sorv;
    size_t h = 0;
    mix(h, hashOf(r.id));
    mix(h, hashOf(r.profileID));
    mix(h, hashOf(r.profileName));
    mix(h, hashOf(r.source));
    mix(h, hashOf(std::string(raw(r.trigger))));
    mix(h, hashOf(r.started));
    mix(h, hashOf(r.finished));
    mix(h, hashOf(std::string(raw(r.status))));
    for (std::int64_t v : {r.moved, r.trashed, r.copied, r.skipped, r.failed, r.foldersRemoved})
        mix(h, hashOf(v));
    mix(h, hashOf(r.bytes));
    mix(h, hashOf(r.note));
    return h;
}

// State, error and the other results are included, so an operation's hash changes when its result
// is written; a changed record has to be inserted again in a hashed container.
size_t std::hash<sorv::OpRecord>::operator()(const sorv::OpRecord& o) const noexcept {
    using namespace sorv;
    size_t h = 0;
    mix(h, hashOf(o.id));
    mix(h, hashOf(o.runID));
    mix(h, hashOf(o.seq));
    mix(h, hashOf(o.item));
    mix(h, hashOf(std::string(raw(o.kind))));
    mix(h, hashOf(o.src));
    mix(h, hashOf(o.dst));
    mix(h, hashOf(o.size));
    mix(h, hashOf(o.rule));
    mix(h, hashOf(std::string(raw(o.state))));
    mix(h, hashOf(o.error));
    mix(h, hashOf(o.extra));
    mix(h, hashOf(o.added));
    mix(h, hashOf(o.fileID));
    mix(h, hashOf(o.fileSize));
    return h;
}
