#include "automation/FolderWatcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// Collects the batches a watcher delivers, with their arrival times.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<std::string>> batches;
    std::vector<std::chrono::steady_clock::time_point> times;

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
    bool waitForCount(size_t n, std::chrono::milliseconds timeout = 3000ms) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, timeout, [&] { return batches.size() >= n; });
    }
    bool waitForPath(const std::string& path, std::chrono::milliseconds timeout = 3000ms) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, timeout, [&] {
            for (const auto& b : batches)
                for (const auto& p : b)
                    if (p == path) return true;
            return false;
        });
    }
};

} // namespace

class FolderWatcherTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string root = dir / "Downloads";
    void SetUp() override { makeDirs(root); }
};

TEST_F(FolderWatcherTest, WatchesNothingWithoutAWatchablePath) {
    Recorder rec;
    FolderWatcher none({}, 0.2, rec.handler());
    none.start();
    EXPECT_FALSE(none.isWatching());
    FolderWatcher missing({dir / "nope"}, 0.2, rec.handler());
    missing.start();
    EXPECT_FALSE(missing.isWatching());
    // stop without start, and twice, do nothing
    missing.stop();
    missing.stop();
}

TEST_F(FolderWatcherTest, DeliversTheFirstChangeAtOnceAndCoalescesABurst) {
    Recorder rec;
    FolderWatcher w({root}, 1.0, rec.handler());
    w.start();
    w.start(); // a second start makes no second stream
    ASSERT_TRUE(w.isWatching());
    auto t0 = std::chrono::steady_clock::now();
    writeFile(root + "/first.pdf", "x");
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_LT(rec.times[0] - t0, 700ms) << "the first batch must not wait for the latency";
    EXPECT_EQ(rec.batches[0], std::vector<std::string>{root});

    for (int i = 0; i < 10; ++i)
        writeFile(root + "/burst" + std::to_string(i), "y");
    ASSERT_TRUE(rec.waitForCount(2));
    EXPECT_GE(rec.times[1] - rec.times[0], 900ms);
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

    std::this_thread::sleep_for(300ms);
    size_t before = rec.count();
    writeFile(root + "/new/b/c/late.txt", "l");
    ASSERT_TRUE(rec.waitForCount(before + 1));
    std::lock_guard lock(rec.m);
    EXPECT_EQ(rec.batches.back(), std::vector<std::string>{root + "/new/b/c"});
}

TEST_F(FolderWatcherTest, AMovedAwaySubfolderIsNoLongerReportedUnderItsOldPath) {
    makeDirs(root + "/sub");
    Recorder rec;
    FolderWatcher w({root}, 0.2, rec.handler());
    w.start();
    ASSERT_EQ(::rename((root + "/sub").c_str(), (dir / "outside").c_str()), 0);
    ASSERT_TRUE(rec.waitForPath(root));
    std::this_thread::sleep_for(300ms);
    size_t before = rec.count();
    writeFile(dir / "outside/x", "x");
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

TEST_F(FolderWatcherTest, StopInsideTheHandlerEndsDeliveryWithoutDeadlock) {
    std::atomic<int> calls{0};
    std::unique_ptr<FolderWatcher> w;
    Recorder rec;
    w = std::make_unique<FolderWatcher>(std::vector<std::string>{root}, 0.1,
                                        [&](const std::vector<std::string>& p) {
                                            ++calls;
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
    EXPECT_TRUE(cv.wait_for(lock, 3s, [&] { return gone; }));
}

TEST_F(FolderWatcherTest, StoppingAnotherWatcherFromAHandlerWaitsForThatWatchersHandler) {
    std::string other = dir / "Desktop";
    makeDirs(other);
    std::atomic<bool> enteredB{false}, finishedB{false};
    FolderWatcher b({other}, 0.1, [&](const std::vector<std::string>&) {
        enteredB = true;
        std::this_thread::sleep_for(400ms);
        finishedB = true;
    });
    Recorder rec;
    std::atomic<bool> sawFinished{false};
    FolderWatcher a({root}, 0.1, [&](const std::vector<std::string>& p) {
        b.stop();
        sawFinished = finishedB.load();
        rec.add(p);
    });
    b.start();
    a.start();
    writeFile(other + "/x", "x");
    for (int i = 0; i < 300 && !enteredB; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(enteredB);
    writeFile(root + "/y", "y");
    ASSERT_TRUE(rec.waitForCount(1));
    EXPECT_TRUE(sawFinished) << "b was torn down while its handler still ran";
}

TEST_F(FolderWatcherTest, NoticesTheRootBeingRemovedAndComingBack) {
    writeFile(root + "/sub/file", "x");
    Recorder rec;
    FolderWatcher w({root}, 0.1, rec.handler());
    w.start();
    removeTree(root);
    ASSERT_TRUE(rec.waitForPath(root));

    std::this_thread::sleep_for(200ms);
    size_t before = rec.count();
    makeDirs(root);
    ASSERT_TRUE(rec.waitForCount(before + 1));
    std::this_thread::sleep_for(200ms);
    before = rec.count();
    writeFile(root + "/again.txt", "a");
    EXPECT_TRUE(rec.waitForCount(before + 1)) << "the recreated folder is watched";
}

TEST_F(FolderWatcherTest, ALostEventQueueIsReportedAsAChangeOfTheRoot) {
    int maxQueued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> maxQueued;
    if (maxQueued <= 0 || maxQueued > 100000) GTEST_SKIP() << "event queue too large to overflow quickly";
    writeFile(root + "/deep/a", "a");
    writeFile(root + "/deep/b", "b");

    std::mutex gate;
    std::unique_lock hold(gate);
    Recorder rec;
    FolderWatcher w({root}, 0.05, [&](const std::vector<std::string>& p) {
        std::lock_guard wait(gate); // the first call blocks, so the kernel's queue fills up
        rec.add(p);
    });
    w.start();
    writeFile(root + "/deep/c", "c");
    std::this_thread::sleep_for(200ms);
    // Alternating names keep the kernel from merging identical consecutive events.
    int fa = ::open((root + "/deep/a").c_str(), O_RDONLY);
    int fb = ::open((root + "/deep/b").c_str(), O_RDONLY);
    for (int i = 0; i < maxQueued + 100; ++i)
        ::futimens(i % 2 ? fb : fa, nullptr);
    ::close(fa);
    ::close(fb);
    hold.unlock();
    EXPECT_TRUE(rec.waitForPath(root));
}
