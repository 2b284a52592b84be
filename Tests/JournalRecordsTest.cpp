/*
 * Checks the records of the journal: the sentence that sums up a run, whether a run can be undone,
 * and how records are read from database rows. Rows are filled by hand, so no store is needed.
 * Reading is lenient, with defaults for unknown values, while the conversions from names to
 * enumerations are strict.
 */
#include "journal/JournalRecords.h"

#include <gtest/gtest.h>
#include <limits>

using namespace sorv;

class JournalRecordsTest : public ::testing::Test {};

// Counts of zero are left out of the sentence, and "item" and "folder" follow their own numbers.
// Removed folders get a sentence of their own, so a run that did nothing else still says "No
// changes".
TEST_F(JournalRecordsTest, SummarySpellsItsOwnPlurals) {
    struct Case {
        int moved, copied, trashed, foldersRemoved, failed;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {3, 2, 1, 0, 0, "Sorted 3 items, copied 2, moved 1 to the Trash in Downloads."},
        {0, 0, 0, 2, 0, "No changes in Downloads. Removed 2 empty folders."},
        {1, 0, 0, 0, 4, "Sorted 1 item in Downloads. 4 couldn’t be moved."},
        {0, 5, 0, 1, 0, "Copied 5 in Downloads. Removed 1 empty folder."},
        {0, 0, 2, 0, 0, "Moved 2 to the Trash in Downloads."},
        {0, 0, 0, 0, 0, "No changes in Downloads."},
        {1234, 0, 0, 0, 0, "Sorted 1234 items in Downloads."},
    };
    for (const auto& c : cases) {
        RunRecord r;
        r.source = "/home/u/Downloads";
        r.moved = c.moved;
        r.copied = c.copied;
        r.trashed = c.trashed;
        r.foldersRemoved = c.foldersRemoved;
        r.failed = c.failed;
        EXPECT_EQ(r.summary(), c.summary);
    }
}

TEST_F(JournalRecordsTest, OnlyFinishedRunsThatChangedSomethingCanBeUndone) {
    for (auto status : allRunStatuses) {
        RunRecord changed;
        changed.status = status;
        changed.foldersRemoved = 1;
        // All counts stay at zero here, so even a finished run has nothing to undo.
        RunRecord unchanged;
        unchanged.status = status;
        bool finished =
            status != RunStatus::running && status != RunStatus::undoing && status != RunStatus::undone;
        EXPECT_EQ(changed.canUndo(), finished) << raw(status);
        EXPECT_FALSE(unchanged.canUndo()) << raw(status);
    }
    RunRecord undone;
    undone.status = RunStatus::undone;
    // Moved items do not make a run undoable again once it has been undone.
    undone.moved = 3;
    EXPECT_FALSE(undone.canUndo());
}

TEST_F(JournalRecordsTest, CountsBeyondThirtyTwoBitsReadAndSumWhole) {
    RunRecord r;
    r.status = RunStatus::done;
    // 2147483647 plus 1 is 2147483648, one more than a signed 32-bit sum can hold.
    r.moved = 2147483647;
    r.trashed = 1;
    EXPECT_TRUE(r.canUndo());
    EXPECT_EQ(r.touched(), 2147483648LL);

    Row row;
    row.values["moved"] = std::int64_t{5'000'000'000};
    row.values["status"] = std::string("done");
    const RunRecord read = runRecord(row);
    EXPECT_EQ(read.moved, 5'000'000'000LL);
    EXPECT_TRUE(read.canUndo());
    // The row has no source, so the folder name before the full stop is empty.
    EXPECT_EQ(read.summary(), "Sorted 5000000000 items in .");

    // Counts at the very top of the column neither wrap nor read as nothing changed.
    RunRecord huge;
    huge.status = RunStatus::done;
    // Adding just two of these would overflow, so touched() has to stop at the largest value.
    huge.moved = huge.trashed = huge.copied = huge.foldersRemoved = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(huge.canUndo());
    EXPECT_EQ(huge.touched(), std::numeric_limits<std::int64_t>::max());
}

TEST_F(JournalRecordsTest, EnumerationsReadOnlyTheirExactNames) {
    for (auto s : allRunStatuses)
        EXPECT_EQ(runStatusFromRaw(raw(s)), s);
    for (auto k : allOpKinds)
        EXPECT_EQ(opKindFromRaw(raw(k)), k);
    for (auto s : allOpStates)
        EXPECT_EQ(opStateFromRaw(raw(s)), s);
    EXPECT_EQ(raw(RunStatus::partlyUndone), "partlyUndone");
    EXPECT_EQ(label(RunStatus::failed), "Had problems");
    EXPECT_EQ(label(RunStatus::undoing), "Being put back");
    // Names are matched with their letter case: "Done" is not "done".
    EXPECT_FALSE(runStatusFromRaw("Done"));
    EXPECT_FALSE(opKindFromRaw("trashempty"));
    EXPECT_FALSE(opStateFromRaw(""));
}

TEST_F(JournalRecordsTest, RowsWithUnknownOrMissingColumnsFallBack) {
    Row run;
    run.values["status"] = std::string("exploded");
    run.values["trigger"] = std::string("telepathy");
    run.values["moved"] = 2.5; // a real is not a count
    // Taken before the row is read, so a start time filled in with the current time cannot be
    // earlier.
    auto before = DateTime::now();
    RunRecord r = runRecord(run);
    EXPECT_EQ(r.status, RunStatus::done);
    EXPECT_EQ(r.trigger, RunTrigger::manual);
    EXPECT_EQ(r.moved, 0);
    EXPECT_EQ(r.id, "");
    EXPECT_FALSE(r.profileID);
    EXPECT_GE(r.started, before); // no start: now
    EXPECT_FALSE(r.finished);

    Row op;
    op.values["kind"] = std::string("teleport");
    // Stored as a real, 12.0 gives no size even though it is a whole number. The same value stored
    // as an integer is accepted below.
    op.values["fsize"] = 12.0;
    op.values["added"] = std::int64_t{1000};
    OpRecord o = opRecord(op);
    EXPECT_EQ(o.kind, OpKind::move);
    EXPECT_EQ(o.state, OpState::planned);
    EXPECT_FALSE(o.fileSize);
    EXPECT_EQ(o.added, DateTime::fromUnix(1000));
    op.values["fsize"] = std::int64_t{12};
    EXPECT_EQ(opRecord(op).fileSize, 12);
}

TEST_F(JournalRecordsTest, EqualRecordsHashAlike) {
    OpRecord a;
    a.id = 4;
    a.src = "/a";
    OpRecord b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<OpRecord>{}(a), std::hash<OpRecord>{}(b));
    // A size of zero is not the same as no size. Unequal hashes are not asserted, because
    // different records may share one.
    b.fileSize = 0;
    EXPECT_NE(a, b);
}
