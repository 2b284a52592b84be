/*
 * Exercises the run journal against a real SQLite database and real files: what it records, how it
 * settles work cut off part-way, and how it behaves when writes fail or have to wait. A run is
 * begun, its operations are inserted as planned, each gets a result, and the run is then finished
 * or undone. The reconcile tests leave operations planned or marked as undoing, lay out files as
 * an interruption would have left them, and check the verdict drawn from the disk. Ownership tests
 * fork or start processes, because whether a run may be settled or deleted depends on whether its
 * owner is still alive. The tests share the fixture's store and a run opened before each test
 * body, which has to be allowed for wherever runs are counted.
 */
#include "RefusedWrites.h"
#include "StoreFixture.h"

#include "journal/ProcessIdentity.h"
#include "values/PathText.h"

#include <chrono>
#include <csignal>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// The reconcile tests compare these texts with the stored error character for character,
// typographic apostrophe included, so a wording changed in the store has to change here too.
constexpr const char* kReplacedUnknown = "An older copy was moved to the Trash to make room, but its place "
                                         "in the Trash wasn’t recorded. Look for it in the Trash.";
constexpr const char* kTrashUnknown =
    "Moved to the Trash, but its place in the Trash wasn’t recorded. Look for it in the Trash.";
// Expected from reconcileUndo when a marked move or trash is found neither at its original path
// nor where it was sent.
constexpr const char* kNeitherPlace =
    "Undo stopped part-way, and this item is in neither place. Look for it in your file manager.";

// The identity of a process that has ended and been reaped.
std::string goneIdentity() {
    // The child has to stay alive until its identity has been read, so it sleeps. pause() returns
    // after a handled signal, hence the loop, which also keeps the child from ever running on into
    // the test code.
    pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    // Read before the kill, since a process that is gone can no longer be looked up. The waitpid
    // matters as much as the kill: an unreaped child remains as a zombie and still holds its pid.
    // The fallback is used if the identity could not be read.
    auto id = ProcessIdentity::identity(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return id.value_or("0:1:0");
}

} // namespace

// Gives each test a run already in progress, owned by the test process, and helpers for laying out
// files under the test's folder.
class StoreJournalTest : public StoreFixture {
  protected:
    // Initialised after the base fixture is constructed, so the store is ready for begin(). The
    // run stays in state running until a test finishes it, and so shows up in run listings and in
    // the results of settling.
    std::string run = begin();
    std::string f(const std::string& rel) { return dir / ("files/" + rel); }
    // symlink() does not check its target, so this can also make a dangling link. ASSERT_EQ in a
    // helper returns from the helper only: after a failure here the calling test carries on.
    void link(const std::string& target, const std::string& at) {
        makeDirs(path::deletingLastComponent(at));
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0);
    }
};

// The pid and owner columns are read straight from the table because later decisions about whether
// a run is abandoned rest on them. An unknown id yields an empty result, not an exception.
TEST_F(StoreJournalTest, BeginRunRecordsThePlanAndItsOwner) {
    auto profile = Uuid::random();
    auto id = begin("/home/u/Desktop", profile, RunTrigger::watch);
    auto r = store.run(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->profileID, profile.text());
    EXPECT_EQ(r->source, "/home/u/Desktop");
    EXPECT_EQ(r->trigger, RunTrigger::watch);
    EXPECT_EQ(r->status, RunStatus::running);
    EXPECT_FALSE(r->finished);
    auto row = store.db().query("SELECT pid, owner FROM runs WHERE id=?", {id}).at(0);
    EXPECT_EQ(row.integer("pid"), getpid());
    EXPECT_EQ(row.string("owner"), ProcessIdentity::current());
    EXPECT_FALSE(store.run("nope"));
}

TEST_F(StoreJournalTest, InsertOpsStoresAllOrNothing) {
    EXPECT_TRUE(store.insertOps(run, {}).empty());
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ops"), 0);

    // The trigger aborts on the third row, when two rows of the batch have already gone in. A
    // count of 0 afterwards therefore shows a rollback, not merely a batch refused at the start.
    store.db().exec(
        "CREATE TRIGGER third BEFORE INSERT ON ops WHEN NEW.seq=3 BEGIN SELECT RAISE(ABORT, 'full'); END;");
    std::vector<NewOp> ops = {op(1, OpKind::mkdir, "/d/A"), op(2, OpKind::move, "/d/x", "/d/A/x"),
                              op(3, OpKind::move, "/d/y", "/d/A/y")};
    EXPECT_THROW((void)store.insertOps(run, ops), SQLiteError);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ops"), 0);
    store.db().exec("DROP TRIGGER third;");

    auto ids = store.insertOps(run, ops);
    ASSERT_EQ(ids.size(), 3u);
    // Ids come back in the order of the batch and ascend, so a caller can pair ids[i] with ops[i].
    EXPECT_LT(ids[0], ids[1]);
    auto read = store.ops(run);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].id, ids[1]);
    EXPECT_EQ(read[1].state, OpState::planned);
    EXPECT_EQ(read[1].dst, "/d/A/x");
    // A folder creation has no destination, and it reads back as absent, not as an empty string.
    EXPECT_FALSE(read[0].dst);
}

TEST_F(StoreJournalTest, ARunOfManyOperationsKeysEachIdToItsOwnOperation) {
    // Ids freed by a forgotten run are never given again, so the new ones start above them.
    auto forgotten = begin();
    const auto freed =
        store.insertOps(forgotten, {op(1, OpKind::mkdir, "/old/A"), op(2, OpKind::mkdir, "/old/B")});
    store.finishRun(forgotten, RunStatus::done);
    store.deleteRun(forgotten);

    // More than one statement's worth, and not a round number of them.
    std::vector<NewOp> ops;
    for (int i = 1; i <= 151; ++i)
        ops.push_back(op(i, OpKind::move, "/d/f" + std::to_string(i), "/d/A/f" + std::to_string(i)));
    // Failing at 140 of 151 puts the error late in the batch, after earlier statements have
    // succeeded. They must be undone as well, which a rollback of the failing statement alone
    // would not achieve.
    store.db().exec(
        "CREATE TRIGGER late BEFORE INSERT ON ops WHEN NEW.seq=140 BEGIN SELECT RAISE(ABORT, 'full'); END;");
    EXPECT_THROW((void)store.insertOps(run, ops), SQLiteError);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ops"), 0);
    store.db().exec("DROP TRIGGER late;");

    const auto ids = store.insertOps(run, ops);
    ASSERT_EQ(ids.size(), ops.size());
    // Looks each row up by its returned id and compares it with the operation at the same index.
    // With rows inserted several at a time, a wrong calculation of ids would still return 151
    // numbers, but attached to the wrong operations.
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto row = store.db().query("SELECT seq, src, dst FROM ops WHERE id=?", {ids[i]});
        ASSERT_EQ(row.size(), 1u) << i;
        EXPECT_EQ(row[0].integer("seq"), ops[i].seq);
        EXPECT_EQ(row[0].string("src"), ops[i].src);
        EXPECT_EQ(row[0].string("dst"), ops[i].dst);
    }
    EXPECT_GT(ids.front(), freed.back());

    // An undo of all but the first three marks exactly those.
    store.update({OpUpdate{ids[0], OpState::done, {}, "kept", {}, {}, {}}});
    // Skips ids[0] to ids[2], which leaves 151 - 3 = 148 operations to mark. The first three are
    // one done and two planned, and must keep those states.
    const std::vector<std::int64_t> marked(ids.begin() + 3, ids.end());
    store.beginUndo(run, marked);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ops WHERE state='undoing'"), 148);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(stateOf(ids[i]), OpState::undoing) << i;
    // beginUndo clears the error of the operations it marks, so a surviving "kept" shows that the
    // first operation was not touched at all.
    EXPECT_EQ(store.ops(run).at(0).error, "kept");

    // Alike results are written together, yet each after the ones before it.
    std::vector<OpUpdate> results;
    // Queues 148 undone results, then a failure for ids[5] and a repeated undone for ids[6]. The
    // last result for an id wins, so ids[5] ends as undoFailed and 148 - 1 = 147 are undone.
    // Grouping equal results without regard to order could write the failure first and lose it.
    for (size_t i = 3; i < ids.size(); ++i)
        results.push_back(opResult(ids[i], OpState::undone));
    results.push_back(opResult(ids[5], OpState::undoFailed, "In use"));
    results.push_back(opResult(ids[6], OpState::undone));
    store.update(results);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ops WHERE state='undone'"), 147);
    EXPECT_EQ(stateOf(ids[5]), OpState::undoFailed);
    EXPECT_EQ(store.ops(run).at(5).error, "In use");
    // Index 150 is the operation with seq 151. Its destination has come through the marking and
    // the result unchanged.
    EXPECT_EQ(store.ops(run).at(150).dst, "/d/A/f151");
}

TEST_F(StoreJournalTest, UpdateReplacesStateAndErrorAndKeepsWhatIsNotGiven) {
    NewOp o = op(1, OpKind::move, "/d/x", "/d/A/x");
    auto id = store.insertOps(run, {o}).at(0);
    // The destination is passed as nullopt and stays /d/A/x, while the other fields are given and
    // replace what was stored.
    store.update({OpUpdate{id, OpState::failed, std::nullopt, "No room", "notrash", "7:9", 12}});
    auto r = store.ops(run).at(0);
    EXPECT_EQ(r.state, OpState::failed);
    EXPECT_EQ(r.dst, "/d/A/x");
    EXPECT_EQ(r.error, "No room");
    EXPECT_EQ(r.extra, "notrash");
    EXPECT_EQ(r.fileID, "7:9");
    EXPECT_EQ(r.fileSize, 12);

    // The error follows a different rule from the other optional fields: leaving it out clears it,
    // so "No room" does not linger on an operation that has since succeeded. Extra, file id and
    // size left out keep their old values.
    store.update(
        {OpUpdate{id, OpState::done, "/d/A/x 2", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         OpUpdate{id + 100, OpState::done, {}, {}, {}, {}, {}}}); // an unknown id is no error
    r = store.ops(run).at(0);
    EXPECT_EQ(r.state, OpState::done);
    EXPECT_EQ(r.dst, "/d/A/x 2");
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.extra, "notrash");
    EXPECT_EQ(r.fileSize, 12);
}

TEST_F(StoreJournalTest, ReconcileJudgesPlannedOperationsFromTheDisk) {
    struct Case {
        // One operation left planned, the files present when it is judged, and the verdict
        // expected. A path ending in a slash is made as a folder, others as files.
        const char* name;
        NewOp op;
        std::vector<std::string> files; // relative to files/
        OpState expected;
        std::optional<std::string> error;
    };
    // The cases share one folder, so each uses its own file names. A move counts as done only if
    // the source is gone and the destination is there: A/a1 alone is done, while a2 together with
    // A/a2 is skipped. A copy or zip is judged by its product. A tag leaves nothing to look for
    // and is taken as done, even though g1 does not exist here. For a "replaced" trash the
    // newcomer counts too: with R/r3 present but r3 gone, the file at R/r3 is taken to be the
    // newcomer, so the old copy must have left.
    const std::vector<Case> cases = {
        {"mkdir made", op(1, OpKind::mkdir, f("m1")), {"m1/"}, OpState::done, {}},
        {"mkdir not made", op(1, OpKind::mkdir, f("m2")), {}, OpState::skipped, {}},
        {"move happened", op(1, OpKind::move, f("a1"), f("A/a1")), {"A/a1"}, OpState::done, {}},
        {"move both there", op(1, OpKind::move, f("a2"), f("A/a2")), {"a2", "A/a2"}, OpState::skipped, {}},
        {"move neither there", op(1, OpKind::move, f("a3"), f("A/a3")), {}, OpState::skipped, {}},
        {"move not started", op(1, OpKind::move, f("a4"), f("A/a4")), {"a4"}, OpState::skipped, {}},
        {"copy made", op(1, OpKind::copy, f("c1"), f("C/c1")), {"c1", "C/c1"}, OpState::done, {}},
        {"copy not made", op(1, OpKind::copy, f("c2"), f("C/c2")), {"c2"}, OpState::skipped, {}},
        {"zip made", op(1, OpKind::zip, f("z1"), f("z1.zip")), {"z1", "z1.zip"}, OpState::done, {}},
        {"zip not made", op(1, OpKind::zip, f("z2"), f("z2.zip")), {"z2"}, OpState::skipped, {}},
        {"replaced trash not done",
         op(1, OpKind::trash, f("R/r1"), std::nullopt, "replaced", f("r1")),
         {"R/r1", "r1"},
         OpState::skipped,
         {}},
        {"replaced trash done",
         op(1, OpKind::trash, f("R/r2"), std::nullopt, "replaced", f("r2")),
         {"r2"},
         OpState::unknown,
         kReplacedUnknown},
        {"replaced trash, item gone",
         op(1, OpKind::trash, f("R/r3"), std::nullopt, "replaced", f("r3")),
         {"R/r3"},
         OpState::unknown,
         kReplacedUnknown},
        {"trash not done", op(1, OpKind::trash, f("t1")), {"t1"}, OpState::skipped, {}},
        {"trash done", op(1, OpKind::trash, f("t2")), {}, OpState::unknown, kTrashUnknown},
        {"empty folder kept", op(1, OpKind::trashEmpty, f("e1")), {"e1/"}, OpState::skipped, {}},
        {"empty folder removed", op(1, OpKind::trashEmpty, f("e2")), {}, OpState::unknown, kTrashUnknown},
        {"tag", op(1, OpKind::tag, f("g1"), "[\"Red\"]", "[]"), {}, OpState::done, {}},
    };
    for (const auto& c : cases) {
        for (const auto& rel : c.files) {
            if (rel.back() == '/')
                makeDirs(f(rel));
            else
                writeFile(f(rel));
        }
        // A run for each case keeps its operation at index 0 and stops reconcile from judging the
        // earlier cases again.
        auto r = begin();
        auto id = store.insertOps(r, {c.op}).at(0);
        store.reconcile(r);
        auto got = store.ops(r).at(0);
        EXPECT_EQ(got.state, c.expected) << c.name;
        EXPECT_EQ(got.error, c.error) << c.name;
        // Reconciling does not invent a destination: a trash judged unknown still has none, and
        // the error text tells the user where to look instead.
        EXPECT_EQ(got.dst, c.op.dst) << c.name;
        EXPECT_EQ(got.id, id);
    }
}

TEST_F(StoreJournalTest, ReconcileSeesMovedDanglingLinks) {
    // A link whose target is gone still moved; one left in place was still not trashed.
    link(f("nowhere"), f("L/moved-link"));
    // Both links point to a file that does not exist. A check that followed them would find
    // neither, and would judge the move as skipped and the trash as done with its place unknown.
    link(f("nowhere"), f("kept-link"));
    auto ids = store.insertOps(
        run, {op(1, OpKind::move, f("moved-link"), f("L/moved-link")), op(2, OpKind::trash, f("kept-link"))});
    store.reconcile(run);
    EXPECT_EQ(stateOf(ids[0]), OpState::done);
    EXPECT_EQ(stateOf(ids[1]), OpState::skipped);
}

TEST_F(StoreJournalTest, ReconcileLeavesResultsAlreadyWritten) {
    // With the file in neither place, a planned move would be judged skipped. The state stays
    // failed because reconcile judges only operations still planned.
    auto id = journal(run, op(1, OpKind::move, f("gone"), f("A/gone")), OpState::failed);
    store.reconcile(run);
    EXPECT_EQ(stateOf(id), OpState::failed);
}

TEST_F(StoreJournalTest, FinishRunTotalsWhatHappened) {
    // A run without operations can be finished too: it gets a finishing time and all its totals
    // are zero.
    auto empty = begin();
    store.finishRun(empty, RunStatus::done);
    auto e = store.run(empty);
    ASSERT_TRUE(e && e->finished);
    EXPECT_EQ(e->status, RunStatus::done);
    EXPECT_EQ(e->touched() + e->failed + e->foldersRemoved, 0);
    EXPECT_EQ(e->bytes, 0);

    journal(run, op(1, OpKind::move, "/a", "/A/a", {}, {}, 10), OpState::done);
    journal(run, op(2, OpKind::move, "/b", "/A/b", {}, {}, 20), OpState::unknown);
    journal(run, op(3, OpKind::move, "/c", "/A/c", {}, {}, 40), OpState::failed);
    journal(run, op(4, OpKind::trash, "/d", {}, {}, {}, 100), OpState::done);
    journal(run, op(5, OpKind::copy, "/e", "/C/e", {}, {}, 1000), OpState::done);
    journal(run, op(6, OpKind::copy, "/f", "/C/f", {}, {}, 5000), OpState::unknown);
    journal(run, op(7, OpKind::trashEmpty, "/g"), OpState::done);
    journal(run, op(8, OpKind::tag, "/a"), OpState::skipped);
    // Failures count items: /c twice is one, and a folder not made or emptied is no item.
    journal(run, op(9, OpKind::tag, "/c", {}, {}, {}, 0), OpState::failed);
    journal(run, op(10, OpKind::mkdir, "/M"), OpState::failed);
    journal(run, op(11, OpKind::trashEmpty, "/h"), OpState::failed);
    journal(run, op(12, OpKind::zip, "/i", "/Z/i.zip", {}, {}, 300), OpState::failed);
    // A trash whose place is unknown happened, but its size is not known to be gone.
    journal(run, op(13, OpKind::trash, "/j", {}, {}, {}, 7000), OpState::unknown);
    journal(run, op(14, OpKind::zip, "/k", "/Z/k.zip", {}, {}, 9000), OpState::done);
    store.setSkipped(run, 3);
    store.finishRun(run, RunStatus::failed);
    auto r = store.run(run);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, RunStatus::failed);
    // Unknown results count for moves and trashes but not for copies: moved is /a and /b, trashed
    // is /d and /j, copied is /e without /f.
    EXPECT_EQ(r->moved, 2);
    EXPECT_EQ(r->trashed, 2);
    EXPECT_EQ(r->copied, 1);
    // The two failed items are /c, counted once for its move and its tag, and /i. The folders /M
    // and /h are left out.
    EXPECT_EQ(r->failed, 2);
    EXPECT_EQ(r->foldersRemoved, 1);
    // Sizes are added up for done moves, trashes and copies only: 10 + 100 + 1000. The unknown
    // results (20, 5000, 7000), the failures and the finished zip of 9000 add nothing.
    EXPECT_EQ(r->bytes, 10 + 100 + 1000);
    // The number given to setSkipped survives finishing. The tag operation in state skipped is not
    // added to it.
    EXPECT_EQ(r->skipped, 3);
}

TEST_F(StoreJournalTest, DeleteRunSparesRunsStillBeingWritten) {
    journal(run, op(1, OpKind::move, "/a", "/A/a"), OpState::done);
    store.deleteRun(run);
    EXPECT_TRUE(store.run(run)); // running

    // An undo in progress protects its run just as a running tidy does, as long as the owning
    // process is alive. Here that is the test process itself.
    auto undoing = insertRun("undoing", DateTime::now(), ProcessIdentity::current());
    store.deleteRun(undoing);
    EXPECT_TRUE(store.run(undoing));

    // An undo whose process has died writes nothing any more: its run can be forgotten.
    auto abandoned = insertRun("undoing", DateTime::now(), std::string("1:2147483646:1"));
    store.deleteRun(abandoned);
    EXPECT_FALSE(store.run(abandoned));

    // Finishing the run is what makes it deletable, and its operations go with it.
    store.finishRun(run, RunStatus::done);
    store.deleteRun(run);
    EXPECT_FALSE(store.run(run));
    EXPECT_TRUE(store.ops(run).empty());
}

TEST_F(StoreJournalTest, EngineRemovesARunItCouldNotJournal) {
    // What the engine runs when insertOps failed: nothing was touched, so nothing is kept.
    store.db().run("DELETE FROM runs WHERE id=?", {run});
    EXPECT_FALSE(store.run(run));
    EXPECT_TRUE(store.runs(10).empty());
}

TEST_F(StoreJournalTest, RunsAreListedNewestFirstAndBySetup) {
    auto p = Uuid::random();
    // The start times are far in the past and the ids are not in time order by design of the
    // caller, so the order must come from the start time. With a limit of 2, the fixture's run and
    // b fill the list and a, the oldest, drops out.
    auto a = insertRun("done", DateTime::fromUnix(100), std::nullopt);
    auto b = insertRun("done", DateTime::fromUnix(300), std::nullopt);
    store.db().run("UPDATE runs SET profile_id=? WHERE id=?", {p.text(), a});
    auto all = store.runs(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, run); // started now
    EXPECT_EQ(all[1].id, b);
    auto mine = store.runs(10, p);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].id, a);
}

TEST_F(StoreJournalTest, CurrentLocationFollowsLaterMovesAndStopsAtAnUnrecordedTrash) {
    // The id of this move is the starting point for the lookups below: only operations journaled
    // after it are followed.
    auto first = journal(run, op(1, OpKind::move, "/d/a", "/d/A/a"), OpState::done);
    auto later = begin();
    journal(later, op(1, OpKind::move, "/d/A/a", "/d/B/a"), OpState::done);
    journal(later, op(2, OpKind::move, "/d/B/a", "/d/C/a"), OpState::failed); // did not happen
    EXPECT_EQ(store.currentLocation("/d/A/a", first), "/d/B/a");
    EXPECT_EQ(store.currentLocation("/d/elsewhere", first), "/d/elsewhere");
    // The trash has an empty destination, so there is no path to go on to. The answer stays
    // /d/B/a, the last place that was recorded.
    journal(later, op(3, OpKind::trash, "/d/B/a", ""), OpState::done);
    EXPECT_EQ(store.currentLocation("/d/A/a", first), "/d/B/a");
    // Only the folders of the given path are resolved.
    makeDirs(dir / "real");
    link(dir / "real", dir / "alias");
    EXPECT_EQ(store.currentLocation(dir / "alias/x", 0), dir / "real/x");
}

TEST_F(StoreJournalTest, CurrentLocationTakesAtMostFiftySteps) {
    std::vector<NewOp> chain;
    // Sixty moves lead from /p0 to /p60. The lookup gives up after fifty and returns the place
    // reached by then, /p50, without reporting an error.
    for (int i = 0; i < 60; ++i)
        chain.push_back(op(i + 1, OpKind::move, "/p" + std::to_string(i), "/p" + std::to_string(i + 1)));
    std::vector<OpUpdate> done;
    for (auto id : store.insertOps(run, chain))
        done.push_back(OpUpdate{id, OpState::done, {}, {}, {}, {}, {}});
    store.update(done);
    EXPECT_EQ(store.currentLocation("/p0", 0), "/p50");
}

TEST_F(StoreJournalTest, LocationsAskedTogetherAreWhereEachIsAskedAlone) {
    // An earlier run moved something else away from /d/A/a, before the run asked about.
    auto earlier = journal(run, op(1, OpKind::move, "/d/A/a", "/d/old/a"), OpState::done);
    auto first = journal(run, op(2, OpKind::move, "/d/a", "/d/A/a"), OpState::done);
    auto later = begin();
    journal(later, op(1, OpKind::move, "/d/A/a", "/d/B/a"), OpState::done);
    journal(later, op(2, OpKind::move, "/d/B/a", "/d/C/a"), OpState::failed); // did not happen
    journal(later, op(3, OpKind::move, "/d/A/b", "/d/B/b"), OpState::unknown);
    journal(later, op(4, OpKind::trash, "/d/B/b", ""), OpState::done);      // its place unrecorded
    journal(later, op(5, OpKind::copy, "/d/A/c", "/d/B/c"), OpState::done); // a copy takes nothing away
    std::vector<NewOp> chain;
    for (int i = 0; i < 60; ++i)
        chain.push_back(op(i + 1, OpKind::move, "/p" + std::to_string(i), "/p" + std::to_string(i + 1)));
    std::vector<OpUpdate> done;
    for (auto id : store.insertOps(begin(), chain))
        done.push_back(OpUpdate{id, OpState::done, {}, {}, {}, {}, {}});
    store.update(done);
    makeDirs(dir / "real");
    link(dir / "real", dir / "alias");

    // Mixes the same path with different starting points, exact repeats, a path nobody moved, a
    // link to resolve and an unnormalised spelling. /d/A/a after 0 meets the earliest move and
    // ends at /d/old/a, whereas after `first` it goes to /d/B/a.
    std::vector<std::pair<std::string, std::int64_t>> asked{
        {"/d/A/a", first}, {"/d/A/a", 0},     {"/d/A/a", earlier}, {"/d/A/b", first},
        {"/d/A/c", first}, {"/d/nowhere", 0}, {"/p0", 0},          {dir / "alias/x", 0},
        {"/d/A/a", first}, {"/d/B/a", first}, {"/p30", 0},         {"/d//A/./a", first}};
    // Adds /p0 to /p59. Up to /p10 the limit of fifty steps decides, so /p5 ends at /p55; from
    // /p10 on the chain ends at /p60.
    for (int i = 0; i < 60; ++i) // more than one statement's worth
        asked.emplace_back("/p" + std::to_string(i), 0);
    const auto together = store.currentLocations(asked);
    ASSERT_EQ(together.size(), asked.size());
    // Answers must come back in the order asked, repeats included, and agree with the single
    // lookup.
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(together[i], store.currentLocation(asked[i].first, asked[i].second))
            << asked[i].first << " after " << asked[i].second;
    // Fixed expectations as well, since the comparison above would pass if both lookups were wrong
    // in the same way. Entry 3 follows a move of unknown result to /d/B/b and stops at the trash
    // without a place.
    EXPECT_EQ(together[0], "/d/B/a");
    EXPECT_EQ(together[1], "/d/old/a");
    EXPECT_EQ(together[3], "/d/B/b");
    EXPECT_EQ(together[6], "/p50");
}

TEST_F(StoreJournalTest, UndoMarksSettlesAndTakesChargeOfTheRun) {
    auto mk = journal(run, op(1, OpKind::mkdir, "/d/A"), OpState::done);
    auto mv = journal(run, op(2, OpKind::move, "/d/a", "/d/A/a"), OpState::done);
    store.finishRun(run, RunStatus::done);
    // Replaces the owner with a foreign one, so that the check after beginUndo shows it really
    // takes the run over. Otherwise this process would already be the owner and nothing would be
    // proved.
    store.db().run("UPDATE runs SET pid=0, owner='1:2:3' WHERE id=?", {run});
    // An operation whose undo failed before can be marked again, and its old error goes away with
    // the new attempt.
    store.update({OpUpdate{mv, OpState::undoFailed, {}, "Busy", {}, {}, {}}});

    store.beginUndo(run, {mv});
    EXPECT_EQ(stateOf(mv), OpState::undoing);
    EXPECT_FALSE(store.ops(run).at(1).error);
    auto row = store.db().query("SELECT status, owner, pid FROM runs WHERE id=?", {run}).at(0);
    EXPECT_EQ(row.string("status"), "undoing");
    EXPECT_EQ(row.string("owner"), ProcessIdentity::current());
    EXPECT_EQ(row.integer("pid"), getpid());

    store.update({OpUpdate{mv, OpState::undone, {}, {}, {}, {}, {}}});
    store.settleUndoStatus(run);
    // The folder is still there, but a folder alone does not make a run partly undone.
    EXPECT_EQ(stateOf(mk), OpState::done);
    EXPECT_EQ(store.run(run)->status, RunStatus::undone);

    // An operation with an unknown result has not been undone, so it is enough to make the run
    // partly undone.
    auto partly = begin();
    journal(partly, op(1, OpKind::move, "/x", "/X/x"), OpState::unknown);
    store.settleUndoStatus(partly);
    EXPECT_EQ(store.run(partly)->status, RunStatus::partlyUndone);
}

TEST_F(StoreJournalTest, ReconcileUndoJudgesMarkedOperationsFromTheDisk) {
    struct Case {
        const char* name;
        NewOp op;
        std::vector<std::string> files;
        OpState expected;
    };
    // Here done means the undo did not happen and undone means it did. Folders, copies and zips
    // are judged by whether the product is still there. Moves and trashes have two possible
    // places, and an item in neither becomes unknown. A tag stays done, as the disk shows nothing
    // about it.
    const std::vector<Case> cases = {
        {"mkdir kept", op(1, OpKind::mkdir, f("m1")), {"m1/"}, OpState::done},
        {"mkdir removed", op(1, OpKind::mkdir, f("m2")), {}, OpState::undone},
        {"copy kept", op(1, OpKind::copy, f("c1"), f("C/c1")), {"c1", "C/c1"}, OpState::done},
        {"copy removed", op(1, OpKind::copy, f("c2"), f("C/c2")), {"c2"}, OpState::undone},
        {"zip removed", op(1, OpKind::zip, f("z1"), f("z1.zip")), {"z1"}, OpState::undone},
        {"tag", op(1, OpKind::tag, f("g1"), "[]", "[]"), {}, OpState::done},
        {"move not put back", op(1, OpKind::move, f("a1"), f("A/a1")), {"A/a1"}, OpState::done},
        {"move put back", op(1, OpKind::move, f("a2"), f("A/a2")), {"a2"}, OpState::undone},
        {"move lost", op(1, OpKind::move, f("a3"), f("A/a3")), {}, OpState::unknown},
        {"trash not put back", op(1, OpKind::trash, f("t1"), f("Trash/t1")), {"Trash/t1"}, OpState::done},
        {"trash put back", op(1, OpKind::trash, f("t2"), f("Trash/t2")), {"t2"}, OpState::undone},
        {"trash lost", op(1, OpKind::trash, f("t3"), f("Trash/t3")), {}, OpState::unknown},
        {"empty folder back", op(1, OpKind::trashEmpty, f("e1"), f("Trash/e1")), {"e1/"}, OpState::undone},
    };
    for (const auto& c : cases) {
        for (const auto& rel : c.files) {
            if (rel.back() == '/')
                makeDirs(f(rel));
            else
                writeFile(f(rel));
        }
        auto r = begin();
        // Follows the real order: the operation is done, the run finished, then marked for undo.
        // reconcileUndo has only marked operations to judge.
        auto id = journal(r, c.op, OpState::done);
        store.finishRun(r, RunStatus::done);
        store.beginUndo(r, {id});
        store.reconcileUndo(r);
        auto got = store.ops(r).at(0);
        EXPECT_EQ(got.state, c.expected) << c.name;
        EXPECT_EQ(got.error,
                  c.expected == OpState::unknown ? std::optional<std::string>(kNeitherPlace) : std::nullopt)
            << c.name;
        // Whatever the verdict, the run must leave the undoing state, or it would keep looking
        // like an undo cut off part-way.
        EXPECT_NE(store.run(r)->status, RunStatus::undoing) << c.name;
    }
}

TEST_F(StoreJournalTest, ReconcileUndoLooksWhereALaterTidyMovedTheItem) {
    // The file exists only at B/a. Looking just at A/a and a would find nothing and call it lost;
    // following the later move finds it, so the operation is still done and not put back.
    writeFile(f("B/a"));
    auto id = journal(run, op(1, OpKind::move, f("a"), f("A/a")), OpState::done);
    store.finishRun(run, RunStatus::done);
    auto later = begin();
    journal(later, op(1, OpKind::move, f("A/a"), f("B/a")), OpState::done);
    store.beginUndo(run, {id});
    store.reconcileUndo(run);
    EXPECT_EQ(stateOf(id), OpState::done);
    EXPECT_EQ(store.run(run)->status, RunStatus::partlyUndone);
}

TEST_F(StoreJournalTest, ReconcileInterruptedSettlesOnlyRunsWhoseOwnerHasGone) {
    // A second live process stands for another program that is still at work. It is killed at the
    // end, so its runs change from live to abandoned within the test.
    pid_t sleeper = fork();
    if (sleeper == 0) {
        for (;;)
            pause();
    }
    auto live = insertRun("running", DateTime::now(), ProcessIdentity::identity(sleeper));
    // Without a recorded owner the pid alone decides, and a live one protects the run.
    auto livePidOnly = insertRun("running", DateTime::now(), std::nullopt, sleeper);
    auto reaped = insertRun("running", DateTime::now(), goneIdentity());
    auto noOwner = insertRun("running", DateTime::now(), std::nullopt, 0);
    // 2^40 does not fit in a 32-bit pid_t, and cutting it down would leave 0. Such a value has to
    // count as a process that is gone.
    auto badPid = insertRun("running", DateTime::now(), std::nullopt, std::int64_t{1} << 40);
    // `run` is owned by this very process, which counts as gone: the engine settles at its
    // start, before it carries anything out.
    writeFile(f("A/a"));
    // The file is at A/a and not at a, so this planned move is settled as done and counts towards
    // the run's total of moved items.
    journal(reaped, op(1, OpKind::move, f("a"), f("A/a")), OpState::planned);
    journal(reaped, op(2, OpKind::trash, f("b"), {}, {}, {}, 5), OpState::done);
    store.setSkipped(reaped, 2);
    auto undoing = insertRun("undoing", DateTime::now(), goneIdentity());
    auto undoOp = journal(undoing, op(1, OpKind::move, f("u"), f("U/u")), OpState::undoing);
    writeFile(f("u"));

    // The five are reaped, noOwner, badPid, the fixture's run and the interrupted undo. The
    // sleeper's two runs are left alone.
    EXPECT_EQ(store.reconcileInterrupted(), 5);

    EXPECT_EQ(store.run(live)->status, RunStatus::running);
    EXPECT_EQ(store.run(livePidOnly)->status, RunStatus::running);
    for (const auto& id : {reaped, noOwner, badPid, run})
        EXPECT_EQ(store.run(id)->status, RunStatus::interrupted) << id;
    auto r = store.run(reaped);
    EXPECT_EQ(r->moved, 1);
    EXPECT_EQ(r->trashed, 1);
    EXPECT_EQ(r->skipped, 2);
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(store.run(undoing)->status, RunStatus::undone);
    EXPECT_EQ(stateOf(undoOp), OpState::undone);

    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    // Only the sleeper's two runs are left to settle now. Those settled before are not counted a
    // second time.
    EXPECT_EQ(store.reconcileInterrupted(), 2);
}

TEST_F(StoreJournalTest, SettlingTheJournalRefusesLeavesTheRunForTheNextStart) {
    // A tidy cut off with a move never written back, and an undo cut off with a move put
    // back but never written: a full data disk may take the small write of a run's status
    // but not the decisions for its operations.
    writeFile(f("A/moved"));
    writeFile(f("back"));
    auto tidy = insertRun("running", DateTime::now(), goneIdentity());
    auto planned = journal(tidy, op(1, OpKind::move, f("moved"), f("A/moved")), OpState::planned);
    auto undo = insertRun("undoing", DateTime::now(), goneIdentity());
    auto undoing = journal(undo, op(1, OpKind::move, f("back"), f("B/back")), OpState::undoing);

    {
        // Writes to the ops table are refused until the end of this block, while the runs table
        // still accepts them. That is the dangerous mix: a status could be saved without the
        // decisions it is based on.
        RefusedWrites full(store.db(), {"ops"});
        // The fixture's own run, without operations, is all that settles.
        EXPECT_EQ(store.settleInterrupted(), std::vector<std::string>{run});
        EXPECT_FALSE(store.reconcile(tidy));
        EXPECT_FALSE(store.reconcileUndo(undo));
    }
    // Both runs must keep the status that marks them as unsettled, because that is how the next
    // start finds them again.
    EXPECT_EQ(store.run(tidy)->status, RunStatus::running) << "not finished over planned operations";
    EXPECT_EQ(store.run(undo)->status, RunStatus::undoing) << "not labelled by operations still marked";
    EXPECT_EQ(stateOf(planned), OpState::planned);
    EXPECT_EQ(stateOf(undoing), OpState::undoing);

    // Once the journal takes writes again, the next start settles both from the disk.
    EXPECT_EQ(store.settleInterrupted(), (std::vector<std::string>{tidy, undo}));
    EXPECT_EQ(stateOf(planned), OpState::done);
    EXPECT_EQ(store.run(tidy)->status, RunStatus::interrupted);
    EXPECT_EQ(store.run(tidy)->moved, 1);
    EXPECT_EQ(stateOf(undoing), OpState::undone);
    EXPECT_EQ(store.run(undo)->status, RunStatus::undone);
}

TEST_F(StoreJournalTest, AbandonedRunIsRecoveredAndALiveUndoIsBusy) {
    // With neither an owner nor a usable pid, this single-run recovery leaves the run alone,
    // although reconcileInterrupted settles one like it.
    auto noOwner = insertRun("running", DateTime::now(), std::nullopt, 0);
    store.recoverIfAbandoned(noOwner);
    EXPECT_EQ(store.run(noOwner)->status, RunStatus::running);

    // Our own run counts as live here, unlike in reconcileInterrupted, where a run of this process
    // is settled.
    store.recoverIfAbandoned(run); // our own
    EXPECT_EQ(store.run(run)->status, RunStatus::running);

    auto abandoned = insertRun("running", DateTime::now(), goneIdentity());
    store.recoverIfAbandoned(abandoned);
    EXPECT_EQ(store.run(abandoned)->status, RunStatus::interrupted);

    pid_t sleeper = fork();
    if (sleeper == 0) {
        for (;;)
            pause();
    }
    auto elsewhere = insertRun("undoing", DateTime::now(), ProcessIdentity::identity(sleeper));
    auto mine = insertRun("undoing", DateTime::now(), ProcessIdentity::current());
    // Being undone elsewhere takes a live owner that is a different process. Our own undo and an
    // unknown id both give false.
    EXPECT_TRUE(store.isBeingUndoneElsewhere(elsewhere));
    EXPECT_FALSE(store.isBeingUndoneElsewhere(mine));
    EXPECT_FALSE(store.isBeingUndoneElsewhere("nope"));
    store.recoverIfAbandoned(elsewhere);
    EXPECT_EQ(store.run(elsewhere)->status, RunStatus::undoing);
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    // Once the owner has been reaped the undo is no longer busy and can be recovered. The run has
    // no operations left to put back, so it settles as undone.
    EXPECT_FALSE(store.isBeingUndoneElsewhere(elsewhere));
    store.recoverIfAbandoned(elsewhere);
    EXPECT_EQ(store.run(elsewhere)->status, RunStatus::undone);
}

TEST_F(StoreJournalTest, ProcessKilledInsideInsertOpsLeavesNoOperation) {
    const std::string id = Uuid::random().text();
    auto r = runProcess(helperPath("journal_peer"), {"die-in-insert", store.folder(), id, "500", "250"});
    // A process ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    // This confirms that the peer was killed and did not simply exit.
    EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
    ASSERT_TRUE(store.run(id));
    // The run's row was saved before the kill, but none of its operations are visible: the
    // unfinished transaction is lost as a whole.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ops WHERE run_id=?", {id}), 0);
    // Its run is settled as interrupted by the next engine start.
    EXPECT_GE(store.reconcileInterrupted(), 1);
    EXPECT_EQ(store.run(id)->status, RunStatus::interrupted);
}

TEST_F(StoreJournalTest, WritesWaitForAnotherProgramsTransaction) {
    // Inserted before the peer starts, since this write would otherwise have to wait for the
    // peer's transaction as well.
    auto id = store.insertOps(run, {op(1, OpKind::move, "/a", "/A/a")}).at(0);
    const std::string ready = dir / "held";
    auto peer = std::async(std::launch::async, [&] {
        return runProcess(helperPath("journal_peer"), {"hold", store.folder(), "800", ready});
    });
    // The peer creates this file once it holds its transaction. Without waiting for it, the update
    // could run before the lock is taken and the timing would prove nothing.
    while (!exists(ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    auto start = std::chrono::steady_clock::now();
    store.update({}); // an empty batch opens no transaction, so it does not wait
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    store.update({OpUpdate{id, OpState::done, {}, {}, {}, {}, {}}});
    // Measured from the same start as the empty batch: that one returned within 300 ms, so the
    // wait was caused by the real write. It then succeeds without the caller having to retry.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(stateOf(id), OpState::done);
    EXPECT_EQ(peer.get().status, 0);
}

TEST_F(StoreJournalTest, WriteFailsAsBusyAfterTheTimeoutAndChangesNothing) {
    auto id = store.insertOps(run, {op(1, OpKind::move, "/a", "/A/a")}).at(0);
    const std::string ready = dir / "held";
    auto peer = std::async(std::launch::async, [&] {
        // The peer holds its transaction for longer than the store is willing to wait, so this
        // time the write has to give up.
        return runProcess(helperPath("journal_peer"), {"hold", store.folder(), "6500", ready});
    });
    while (!exists(ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    try {
        store.update({OpUpdate{id, OpState::done, {}, {}, {}, {}, {}}});
        ADD_FAILURE() << "the write went through";
    } catch (const SQLiteError& e) {
        // This is SQLite's own message for a busy database, which distinguishes the timeout from
        // other failures.
        EXPECT_EQ(std::string(e.what()), "database is locked");
    }
    // The error must come only after a long wait. An immediate one would mean that no busy timeout
    // is in effect on the connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
    EXPECT_EQ(stateOf(id), OpState::planned);
    // Waits for the peer to end and release its lock, so that the retry below does not meet it
    // again.
    EXPECT_EQ(peer.get().status, 0);
    // The same batch, retried once the other program is done, applies.
    store.update({OpUpdate{id, OpState::done, {}, {}, {}, {}, {}}});
    EXPECT_EQ(stateOf(id), OpState::done);
}
