/*
 * Drives a folder watcher against real folders on disk and checks which paths it hands to its
 * callback, how soon and how often. A test starts a watcher on a root folder, changes the disk,
 * then waits on a Recorder that the watcher's thread fills and the test's thread reads, both under
 * one mutex. Batches name the folder in which something changed, not the file. Where an earlier
 * batch could be mistaken for the awaited one, the test first notes the batch count and looks only
 * at what follows. The last test reads the inotify tree directly, without a watcher.
 */
#include "automation/FolderWatcher.h"
#include "TestSupport.h"
#include "UserNamespace.h"
#include "platform/Inotify.h"
#include "values/PathText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;
using platform::WatchProblem;
using namespace std::chrono_literals;

namespace {

// Collects the batches a watcher delivers, with their arrival times.
struct Recorder {
    // Guards both vectors, which the watcher's thread appends to while the test's thread reads
    // them.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<std::string>> batches;
    // Runs parallel to batches: times[i] is the arrival of batches[i], because add() pushes to
    // both under one lock.
    std::vector<std::chrono::steady_clock::time_point> times;

    // The returned callback keeps a pointer to this recorder, so the recorder must stay alive and
    // in place for as long as batches can be delivered.
    FolderWatcher::Handler handler() {
        return [this](const std::vector<std::string>& paths) { add(paths); };
    }
    void add(const std::vector<std::string>& paths) {
        std::lock_guard lock(m);
        batches.push_back(paths);
        times.push_back(std::chrono::steady_clock::now());
        cv.notify_all();
    }
    size_t count() {
        std::lock_guard lock(m);
        return batches.size();
    }
    // Counts batches from the start of the recorder, so one that arrived before the call also
    // satisfies the wait. Returns false if fewer than n have come when the timeout ends.
    bool waitForCount(size_t n, std::chrono::milliseconds timeout = 3000ms) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, timeout, [&] { return batches.size() >= n; });
    }
    /// Waits for a batch holding `path`, among those delivered from batch number `from` on.
    bool waitForPath(const std::string& path, std::chrono::milliseconds timeout = 3000ms, size_t from = 0) {
        std::unique_lock lock(m);
        // Each wake-up scans again from `from`, so a match that arrived before the wait began is
        // found at once. With a `from` of 3, batches 0 to 2 are ignored even if they hold the
        // path.
        return cv.wait_for(lock, timeout, [&] {
            for (size_t i = from; i < batches.size(); ++i)
                for (const auto& p : batches[i])
                    if (p == path) return true;
            return false;
        });
    }
    /// The number of batches so far, once the watcher has been quiet for a moment.
    size_t settled() {
        // The pause is a fixed 300 ms, several times the 0.05 or 0.1 s latency of the watchers it
        // is used with, so that a batch still pending is counted now. The result then serves as
        // the `from` of waitForPath.
        std::this_thread::sleep_for(300ms);
        return count();
    }
};

// Holds the watcher's thread inside its first handler call while the test makes changes, so
// the kernel's event queue overflows and the changes' own events are lost.
struct Gate {
    std::mutex m;
    // Locks m as soon as the gate is built, so a gate starts out shut. It must be declared after
    // m, which has to exist before it can be locked.
    std::unique_lock<std::mutex> hold{m};
    // Blocks while the gate is shut and takes the lock just for a moment once it is open, so later
    // handler calls run straight through.
    void pass() { std::lock_guard wait(m); }
    // Call it once, on the thread that built the gate: a mutex must be unlocked by the thread that
    // locked it, and a second unlock() on the same unique_lock throws.
    void open() { hold.unlock(); }
};

// Reads the kernel's limit on queued events per inotify instance. Returns 0 if it can't be read or
// is above 100000, which callers take as the signal to skip the test.
int maxQueuedEvents() {
    int maxQueued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> maxQueued;
    return maxQueued > 0 && maxQueued <= 100000 ? maxQueued : 0;
}

// Fills the event queue of every watch on `folder` (which must be watched) until it overflows.
void overflowQueue(const std::string& folder, int maxQueued) {
    // Both files must exist before the loop, which touches them through open descriptors and
    // creates nothing further.
    writeFile(folder + "/flood-a", "a");
    writeFile(folder + "/flood-b", "b");
    // Alternating names keep the kernel from merging identical consecutive events.
    int fa = ::open((folder + "/flood-a").c_str(), O_RDONLY);
    int fb = ::open((folder + "/flood-b").c_str(), O_RDONLY);
    // A null time argument sets both timestamps to now, a metadata change that inotify can report.
    // The 100 extra rounds push past the limit: with a limit of 16384, the loop makes 16484
    // touches.
    for (int i = 0; i < maxQueued + 100; ++i)
        ::futimens(i % 2 ? fb : fa, nullptr);
    ::close(fa);
    ::close(fb);
}

// Waits up to `timeout` for `done`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 8000ms) {
    // Polls every 20 ms, so `done` is called many times and must bear being repeated.
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline, for a condition that came true during the final sleep. It
    // also means `done` is asked at least once, even with a zero timeout.
    return done();
}

} // namespace

// Gives each test an empty root folder one level below its own temporary directory. The space
// beside the root lets tests move folders in and out with a plain rename, which works only within
// one file system.
class FolderWatcherTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it.
    std::string root = dir / "Downloads";
    void SetUp() override { makeDirs(root); }
};

// An empty list and a relative path both leave the watcher idle after start(), but the relative
// path is also named as the problem.
TEST_F(FolderWatcherTest, WatchesNothingWithoutAWatchablePath) {
    Recorder rec;
    FolderWatcher none({}, 0.2, rec.handler());
    none.start();
    EXPECT_FALSE(none.isWatching());
    // stop without start, and twice, do nothing
    none.stop();
    none.stop();
    FolderWatcher relative({"Downloads"}, 0.2, rec.handler());
    relative.start();
    EXPECT_FALSE(relative.isWatching());
    EXPECT_EQ(relative.problem(), WatchProblem::relativePath);
}

// The bodies run under lowered inotify limits and answer with a string in place of gtest
// assertions: an empty one means that all checks held, and no result at all means that the
// namespace could not be set up.
TEST_F(FolderWatcherTest, AWatcherThatCannotStartSaysWhy) {
    // Root and five subfolders make six folders, twice the three watches allowed below.
    for (int i = 0; i < 5; ++i)
        makeDirs(root + "/sub" + std::to_string(i));
    // Too few watches for the tree: idle, and saying so.
    auto few = inOwnUserNamespace(3, 128, [&]() -> std::string {
        FolderWatcher w({root}, 0.1, [](const auto&) {});
        w.start();
        CHECK_OR_SAY(!w.isWatching());
        CHECK_OR_SAY(w.problem() == WatchProblem::watchLimit);
        return {};
    });
    if (!few) GTEST_SKIP() << "no user namespace to lower the limits in";
    EXPECT_EQ(*few, "");

    // Another program holds the last inotify instance; once it lets go, a new start works.
    auto none = inOwnUserNamespace(1000, 1, [&]() -> std::string {
        // The limit here is a single instance, so this one leaves none for the watcher.
        int other = ::inotify_init1(IN_CLOEXEC);
        CHECK_OR_SAY(other >= 0);
        FolderWatcher w({root}, 0.1, [](const auto&) {});
        w.start();
        CHECK_OR_SAY(!w.isWatching());
        CHECK_OR_SAY(w.problem() == WatchProblem::instanceLimit);
        ::close(other);
        // The same object is started again after its failure. The earlier problem must not linger
        // once the start succeeds.
        w.start();
        CHECK_OR_SAY(w.isWatching());
        CHECK_OR_SAY(w.problem() == WatchProblem::none);
        return {};
    });
    // Asserted instead of skipped, since the first half has already shown that a namespace can be
    // made here.
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, "");
}

// The watch limit is reached while the watcher is already running. It must then stay alive, report
// the whole root because it can't see into the new folders, and recover without another start().
TEST_F(FolderWatcherTest, RunningOutOfWatchesReportsTheRootAndRetriesUntilTheFoldersAreWatched) {
    makeDirs(root + "/sub");
    makeDirs(dir / "incoming/a/b/c");
    for (int i = 0; i < 60; ++i)
        makeDirs(dir / ("taken/" + std::to_string(i)));
    auto result = inOwnUserNamespace(40, 128, [&]() -> std::string {
        Recorder rec;
        FolderWatcher w({root}, 0.1, rec.handler());
        w.start();
        CHECK_OR_SAY(w.isWatching());
        // Another program takes every watch left.
        int other = ::inotify_init1(IN_CLOEXEC);
        // Sixty folders against a limit of 40 use up whatever the watcher left. The later calls
        // are expected to fail, so their results are ignored.
        for (int i = 0; i < 60; ++i)
            ::inotify_add_watch(other, (dir / ("taken/" + std::to_string(i))).c_str(), IN_CREATE);
        size_t mark = rec.settled();
        // A rename brings in four nested folders in one step, none of which can get a watch now.
        CHECK_OR_SAY(::rename((dir / "incoming").c_str(), (root + "/sub/incoming").c_str()) == 0);
        CHECK_OR_SAY(rec.waitForPath(root, 3000ms, mark));
        CHECK_OR_SAY(w.isWatching());
        CHECK_OR_SAY(w.problem() == WatchProblem::watchLimit);

        // Taken before the watches are freed, so that only a new report of the root passes the
        // check below, not the one already seen.
        mark = rec.settled();
        ::close(other);
        CHECK_OR_SAY(eventually([&] { return w.problem() == WatchProblem::none; }));
        CHECK_OR_SAY(rec.waitForPath(root, 3000ms, mark));
        mark = rec.settled();
        // The deepest folder is the strictest proof of recovery: it is reported by its own path
        // only if it has a watch of its own.
        writeFile(root + "/sub/incoming/a/b/c/late.txt", "l");
        CHECK_OR_SAY(rec.waitForPath(root + "/sub/incoming/a/b/c", 3000ms, mark));
        return {};
    });
    if (!result) GTEST_SKIP() << "no user namespace to lower the limits in";
    EXPECT_EQ(*result, "");
}

// The latency is a full second, so that a prompt first batch and a delayed second one can be told
// apart by the clock.
TEST_F(FolderWatcherTest, DeliversTheFirstChangeAtOnceAndCoalescesABurst) {
    Recorder rec;
    FolderWatcher w({root}, 1.0, rec.handler());
    w.start();
    w.start(); // a second start makes no second stream
    ASSERT_TRUE(w.isWatching());
    // Taken before the write, so the measured time covers the whole way from change to delivery.
    auto t0 = std::chrono::steady_clock::now();
    writeFile(root + "/first.pdf", "x");
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_LT(rec.times[0] - t0, 700ms) << "the first batch must not wait for the latency";
    EXPECT_EQ(rec.batches[0], std::vector<std::string>{root});

    // These writes fall within the second after the first batch, so they are held back and
    // delivered together.
    for (int i = 0; i < 10; ++i)
        writeFile(root + "/burst" + std::to_string(i), "y");
    ASSERT_TRUE(rec.waitForCount(2));
    // Allows 100 ms of tolerance below the latency of 1.0 s.
    EXPECT_GE(rec.times[1] - rec.times[0], 900ms);
    // Longer than the latency, so a wrongly split burst would have shown its third batch by now.
    std::this_thread::sleep_for(1300ms);
    EXPECT_EQ(rec.count(), 2u) << "ten changes within the latency make one batch";
}

TEST_F(FolderWatcherTest, WatchesSubfoldersAsTheyAppear) {
    makeDirs(root + "/old");
    Recorder rec;
    FolderWatcher w({root}, 0.2, rec.handler());
    w.start();
    writeFile(root + "/old/a.txt", "a");
    EXPECT_TRUE(rec.waitForPath(root + "/old"));

    // A whole tree appears at once; the file in its deepest folder may be written before that
    // folder's watch exists, so the new folder itself is reported.
    makeDirs(root + "/new/b/c");
    writeFile(root + "/new/b/c/early.txt", "e");
    EXPECT_TRUE(rec.waitForPath(root + "/new/b/c"));

    // Lets the batches from the tree's creation come in first, since the latency is 0.2 s.
    // Otherwise the next batch could be one of theirs instead of the one for late.txt.
    std::this_thread::sleep_for(300ms);
    size_t before = rec.count();
    writeFile(root + "/new/b/c/late.txt", "l");
    ASSERT_TRUE(rec.waitForCount(before + 1));
    std::lock_guard lock(rec.m);
    // Exactly one path is expected: the parents of the changed folder must not be listed with it.
    EXPECT_EQ(rec.batches.back(), std::vector<std::string>{root + "/new/b/c"});
}

// An inotify watch follows the folder itself, not its path, so a moved folder would go on sending
// events under its old name unless its watch is dropped.
TEST_F(FolderWatcherTest, AMovedAwaySubfolderIsNoLongerReportedUnderItsOldPath) {
    makeDirs(root + "/sub");
    Recorder rec;
    FolderWatcher w({root}, 0.2, rec.handler());
    w.start();
    ASSERT_EQ(::rename((root + "/sub").c_str(), (dir / "outside").c_str()), 0);
    // The root is reported because one of its own entries has gone.
    ASSERT_TRUE(rec.waitForPath(root));
    std::this_thread::sleep_for(300ms);
    size_t before = rec.count();
    writeFile(dir / "outside/x", "x");
    // Well beyond the 0.2 s latency, so a stray batch would have arrived before the count is
    // compared.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(rec.count(), before);
}

TEST_F(FolderWatcherTest, StopsAndStartsAgain) {
    Recorder rec;
    FolderWatcher w({root}, 0.2, rec.handler());
    w.start();
    writeFile(root + "/a", "a");
    ASSERT_TRUE(rec.waitForCount(1));
    w.stop();
    EXPECT_FALSE(w.isWatching());
    // Written while nothing is watching. It must show up neither now nor after the restart.
    writeFile(root + "/b", "b");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(rec.count(), 1u);

    w.start();
    EXPECT_TRUE(w.isWatching());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(rec.count(), 1u) << "changes made while stopped are not replayed";
    writeFile(root + "/c", "c");
    EXPECT_TRUE(rec.waitForCount(2));
}

// The handler runs on the watcher's own thread, so a stop() that waited for that thread to end
// would wait for itself.
TEST_F(FolderWatcherTest, StopInsideTheHandlerEndsDeliveryWithoutDeadlock) {
    std::atomic<int> calls{0};
    std::unique_ptr<FolderWatcher> w;
    Recorder rec;
    // The handler reaches the watcher through w, so start() is called only after the pointer has
    // been assigned.
    w = std::make_unique<FolderWatcher>(std::vector<std::string>{root}, 0.1,
                                        [&](const std::vector<std::string>& p) {
                                            ++calls;
                                            // Comes before the batch is recorded, so once the test
                                            // sees the batch, the watcher has already stopped and
                                            // isWatching() can be checked without a further wait.
                                            w->stop();
                                            rec.add(p);
                                        });
    w->start();
    writeFile(root + "/a", "a");
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_FALSE(w->isWatching());
    writeFile(root + "/b", "b");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(calls.load(), 1);
}

// The handler still uses its captures after the reset, so the callable being run must stay alive
// until it returns, although its watcher is gone.
TEST_F(FolderWatcherTest, CanBeDestroyedFromInsideItsHandler) {
    std::unique_ptr<FolderWatcher> w;
    std::mutex m;
    std::condition_variable cv;
    bool gone = false;
    w = std::make_unique<FolderWatcher>(std::vector<std::string>{root}, 0.1,
                                        [&](const std::vector<std::string>&) {
                                            std::lock_guard lock(m);
                                            w.reset();
                                            gone = true;
                                            cv.notify_all();
                                        });
    w->start();
    writeFile(root + "/a", "a");
    std::unique_lock lock(m);
    // Checking the flag covers a handler that finished before this wait began, whose notification
    // would otherwise be missed.
    EXPECT_TRUE(cv.wait_for(lock, 3s, [&] { return gone; }));
}

// Unlike a stop from a watcher's own handler, a stop from another thread must return only after
// the running handler has finished.
TEST_F(FolderWatcherTest, StoppingAnotherWatcherFromAHandlerWaitsForThatWatchersHandler) {
    std::string other = dir / "Desktop";
    makeDirs(other);
    std::atomic<bool> enteredB{false}, finishedB{false};
    // The 400 ms between the two flags is the window in which a's handler has to call b.stop().
    FolderWatcher b({other}, 0.1, [&](const std::vector<std::string>&) {
        enteredB = true;
        std::this_thread::sleep_for(400ms);
        finishedB = true;
    });
    Recorder rec;
    std::atomic<bool> sawFinished{false};
    // Declared after b, which its handler uses, so it is destroyed first.
    FolderWatcher a({root}, 0.1, [&](const std::vector<std::string>& p) {
        b.stop();
        // Read right after stop() returns and before the batch is recorded, so the test sees the
        // final value once waitForCount succeeds.
        sawFinished = finishedB.load();
        rec.add(p);
    });
    b.start();
    a.start();
    writeFile(other + "/x", "x");
    // Gives b up to three seconds to enter its handler. Only then is a's folder changed, so that
    // a's stop call meets a handler in progress.
    for (int i = 0; i < 300 && !enteredB; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(enteredB);
    writeFile(root + "/y", "y");
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_TRUE(sawFinished) << "b was torn down while its handler still ran";
}

// Each handler waits for the other's watcher while its own is being waited for, a circle that the
// watchers must break themselves. The second round has a destroy b instead of stopping it.
TEST_F(FolderWatcherTest, TwoWatchersWhoseHandlersStopEachOtherDoNotDeadlock) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "a destroys b" : "a stops b");
        std::string other = dir / "Desktop";
        makeDirs(other);
        std::unique_ptr<FolderWatcher> a, b;
        std::atomic<int> entered{0}, done{0};
        // Both handlers run at once before each reaches for the other.
        auto meet = [&] {
            // Counting up before waiting lets the second arrival release the first. The wait is
            // limited to two seconds, so a handler that never gets company still goes on.
            ++entered;
            eventually([&] { return entered.load() >= 2; }, 2000ms);
        };
        a = std::make_unique<FolderWatcher>(std::vector<std::string>{root}, 0.1, [&](const auto&) {
            meet();
            if (destroy)
                b.reset();
            else
                b->stop();
            ++done;
        });
        b = std::make_unique<FolderWatcher>(std::vector<std::string>{other}, 0.1, [&](const auto&) {
            meet();
            a->stop();
            ++done;
        });
        a->start();
        b->start();
        writeFile(root + "/x", "x");
        writeFile(other + "/y", "y");
        // Both handlers must get past their stop or reset calls, hence a count of 2.
        if (!eventually([&] { return done.load() == 2; }, 5000ms)) {
            (void)a.release(); // stuck threads keep them; leave them to the process's end
            (void)b.release();
            FAIL() << "the handlers wait for each other";
        }
        // The destructors run on another thread, so that the test can put a time limit on them. In
        // the destroying round b is already null, and its reset does nothing.
        auto destroyed = std::async(std::launch::async, [&] {
            a.reset();
            b.reset();
        });
        ASSERT_EQ(destroyed.wait_for(5s), std::future_status::ready) << "the owner's destructor blocks";
        // Clears the second folder so that the next round creates it afresh.
        removeTree(other);
    }
}

// Three stages are checked apart: the removal is reported, the return is reported, and the new
// folder, which is a different one at the same path, has a working watch.
TEST_F(FolderWatcherTest, NoticesTheRootBeingRemovedAndComingBack) {
    writeFile(root + "/sub/file", "x");
    Recorder rec;
    FolderWatcher w({root}, 0.1, rec.handler());
    w.start();
    removeTree(root);
    ASSERT_TRUE(rec.waitForPath(root));

    // Lets any further batches from the removal arrive, so that the count below rises only through
    // the folder's return.
    std::this_thread::sleep_for(200ms);
    size_t before = rec.count();
    makeDirs(root);
    ASSERT_TRUE(rec.waitForCount(before + 1));
    std::this_thread::sleep_for(200ms);
    before = rec.count();
    writeFile(root + "/again.txt", "a");
    EXPECT_TRUE(rec.waitForCount(before + 1)) << "the recreated folder is watched";
}

// When events are lost, the watcher can't know which folders changed, so it must name the root.
TEST_F(FolderWatcherTest, ALostEventQueueIsReportedAsAChangeOfTheRoot) {
    int maxQueued = maxQueuedEvents();
    if (!maxQueued) GTEST_SKIP() << "event queue too large to overflow quickly";
    makeDirs(root + "/deep");
    Gate gate;
    Recorder rec;
    FolderWatcher w({root}, 0.05, [&](const std::vector<std::string>& p) {
        gate.pass();
        rec.add(p);
    });
    w.start();
    // Written in the subfolder, not in the root, so the ordinary batches name only root/deep and a
    // batch with the root itself must come from the overflow.
    writeFile(root + "/deep/c", "c");
    // Time for the watcher's thread to reach the shut gate. From then on it reads no events and
    // the queue can fill up.
    std::this_thread::sleep_for(200ms);
    overflowQueue(root + "/deep", maxQueued);
    gate.open();
    EXPECT_TRUE(rec.waitForPath(root));
}

// Changes whose events are lost in an overflow: the walk that follows must see what they did.
TEST_F(FolderWatcherTest, AfterLostEventsTheTreesAreWhatIsOnDisk) {
    int maxQueued = maxQueuedEvents();
    if (!maxQueued) GTEST_SKIP() << "event queue too large to overflow quickly";
    // One change to make unseen and one write to make afterwards: `lost` runs while the gate is
    // shut, `thenWrite` prepares the disk and returns the file to write, and `reported` tells
    // whether that write must produce a batch.
    struct Case {
        const char* name;
        std::function<void(const std::string& root, const std::string& outside)> lost;
        std::function<std::string(const std::string& root, const std::string& outside)> thenWrite;
        bool reported; // under the root's path
    };
    const std::vector<Case> cases = {
        {"a root removed is watched again when it comes back",
         [](const std::string& r, const std::string&) { removeTree(r); },
         [](const std::string& r, const std::string&) {
             // The root returns only after the overflow has been dealt with, so its removal must
             // have been noticed without any event for it.
             makeDirs(r);
             return r + "/back.txt";
         },
         true},
        {"a folder moved out is not reported under its old path",
         [](const std::string& r, const std::string& out) { ::rename((r + "/sub").c_str(), out.c_str()); },
         [](const std::string&, const std::string& out) { return out + "/x.txt"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        std::string r = local / "Downloads", outside = local / "outside";
        makeDirs(r + "/sub");
        Gate gate;
        Recorder rec;
        FolderWatcher w({r}, 0.05, [&](const std::vector<std::string>& p) {
            gate.pass();
            rec.add(p);
        });
        w.start();
        writeFile(r + "/first", "x");
        std::this_thread::sleep_for(200ms);
        overflowQueue(r + "/sub", maxQueued);
        // The queue is already full, so the events of this change are dropped.
        c.lost(r, outside);
        gate.open();
        ASSERT_TRUE(rec.waitForPath(r));
        // Leaves time for the batches that follow the overflow, so they are not taken for the
        // effect of the write below.
        size_t mark = rec.settled();
        std::string file = c.thenWrite(r, outside);
        // Gives the watcher time to pick up a folder that thenWrite has just made.
        std::this_thread::sleep_for(200ms);
        writeFile(file, "x");
        if (c.reported) {
            // Batches name folders, so the file's parent is the path to look for.
            EXPECT_TRUE(rec.waitForPath(path::deletingLastComponent(file), 3000ms, mark));
        } else {
            std::this_thread::sleep_for(500ms);
            EXPECT_EQ(rec.count(), mark);
        }
    }
}

// The root's parent is missing at the start, then appears, is removed, comes back and is renamed.
// The watcher is never restarted, so it has to follow the path through all of this by itself.
TEST_F(FolderWatcherTest, ARootIsWatchedAgainWhenItsParentComesBackOrAppearsLater) {
    std::string volume = dir / "Volume", inner = volume + "/Downloads";
    Recorder rec;
    FolderWatcher w({inner}, 0.05, rec.handler());
    w.start();
    EXPECT_TRUE(w.isWatching()) << "a root that is not there yet is waited for";
    // Settles first, so that only a batch caused by this write counts as proof that the folder is
    // watched.
    auto writeAndSee = [&](const std::string& folder) {
        size_t mark = rec.settled();
        writeFile(folder + "/file.txt", "x");
        return rec.waitForPath(folder, 3000ms, mark);
    };

    size_t mark = rec.settled();
    makeDirs(inner);
    EXPECT_TRUE(rec.waitForPath(inner, 3000ms, mark)) << "its parent appeared later";
    EXPECT_TRUE(writeAndSee(inner));

    mark = rec.settled();
    removeTree(volume);
    EXPECT_TRUE(rec.waitForPath(inner, 3000ms, mark));
    mark = rec.settled();
    makeDirs(inner);
    EXPECT_TRUE(rec.waitForPath(inner, 3000ms, mark)) << "its parent came back";
    EXPECT_TRUE(writeAndSee(inner));

    mark = rec.settled();
    // The root itself is untouched by this rename, yet its path no longer exists, which must count
    // as a change.
    ASSERT_EQ(::rename(volume.c_str(), (dir / "Renamed").c_str()), 0);
    EXPECT_TRUE(rec.waitForPath(inner, 3000ms, mark)) << "a move of its parent takes the root away";
    mark = rec.settled();
    writeFile(dir / "Renamed/Downloads/moved.txt", "x");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(rec.count(), mark) << "changes in the moved folder are not reported under the old path";
}

// The watched path stays the same while what it leads to changes. Reports must use the root's
// path, not the link's target.
TEST_F(FolderWatcherTest, ARootReplacedByALinkToAFolderIsWatchedThroughIt) {
    std::string elsewhere = dir / "Elsewhere";
    makeDirs(elsewhere);
    Recorder rec;
    FolderWatcher w({root}, 0.05, rec.handler());
    w.start();
    removeTree(root);
    ASSERT_TRUE(rec.waitForPath(root));
    size_t mark = rec.settled();
    ASSERT_EQ(::symlink(elsewhere.c_str(), root.c_str()), 0);
    EXPECT_TRUE(rec.waitForPath(root, 3000ms, mark));
    mark = rec.settled();
    // Written through the real path, so the event comes from the target folder and has to be
    // translated back to the root.
    writeFile(elsewhere + "/through-the-link.txt", "x");
    EXPECT_TRUE(rec.waitForPath(root, 3000ms, mark));
}

TEST_F(FolderWatcherTest, ARootOnADriveMountedLaterIsWatched) {
    std::string drive = dir / "drive", inner = drive + "/Downloads";
    makeDirs(drive);
    // Mounting needs privileges that a process gets inside its own user and mount namespace, and
    // the mount stays invisible outside it.
    auto result = inOwnUserNamespace(
        1000, 128,
        [&]() -> std::string {
            Recorder rec;
            FolderWatcher w({inner}, 0.05, rec.handler());
            w.start();
            CHECK_OR_SAY(w.isWatching());
            size_t mark = rec.settled();
            // The new file system covers the folder that was there, and inotify sends no event for
            // that. A watch on the covered folder sees nothing of what is created on the drive.
            CHECK_OR_SAY(::mount("drive", drive.c_str(), "tmpfs", 0, nullptr) == 0);
            std::this_thread::sleep_for(200ms);
            makeDirs(inner);
            CHECK_OR_SAY(rec.waitForPath(inner, 3000ms, mark));
            mark = rec.settled();
            writeFile(inner + "/on-the-drive.txt", "x");
            CHECK_OR_SAY(rec.waitForPath(inner, 3000ms, mark));
            return {};
        },
        Isolate::withMounts);
    if (!result) GTEST_SKIP() << "no user and mount namespace to mount in";
    EXPECT_EQ(*result, "");
}

// A large tree is taken out of the watches by path, folder by folder: its neighbours whose
// names begin alike keep theirs.
TEST(InotifyTreeTest, RemovingASubtreeDropsItsWatchesAndNoOthers) {
    TempDir dir;
    std::string root = dir / "Downloads";
    for (const char* sub : {"a/x", "a/y/z", "a-b", "ab"})
        makeDirs(root + "/" + sub);
    platform::WatchProblem problem{};
    auto tree = platform::InotifyTree::open({root}, problem);
    ASSERT_TRUE(tree);
    // Reads until no event has come for 100 ms and gathers the changed paths of all reads in one
    // list.
    auto drain = [&] {
        std::vector<std::string> changed;
        pollfd p{tree->fd(), POLLIN, 0};
        while (::poll(&p, 1, 100) > 0)
            EXPECT_TRUE(tree->readEvents(changed));
        return changed;
    };
    // The root, a, a/x, a/y, a/y/z, a-b and ab.
    EXPECT_EQ(tree->watchCount(), 7u);
    removeTree(root + "/a");
    // The tree learns of the removal by reading its events, so the count is checked only
    // afterwards. The root, a-b and ab remain.
    drain();
    EXPECT_EQ(tree->watchCount(), 3u);
    writeFile(root + "/a-b/f", "x");
    writeFile(root + "/ab/f", "x");
    // Shows that the remaining watches still deliver, which the count alone would not prove.
    EXPECT_EQ(drain(), (std::vector<std::string>{root + "/a-b", root + "/ab"}));
}
