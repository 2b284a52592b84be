/*
 * Starts a helper process that tidies or undoes a folder and is killed part-way, then opens the
 * same journal in the test process and checks that one undo restores the files. spawn and waitFor
 * run the helper and turn its end into a number, while settleAndUndo does the recovery and the
 * checks. The order counts: the helper has to be gone before the store is opened, and the
 * interrupted run is settled before it is undone.
 */
#include "TestSupport.h"
#include "engine/Executor.h"
#include "engine/Undoer.h"
#include "journal/Store.h"

#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

extern char** environ;

namespace {

// Copies the arguments because posix_spawn takes writable pointers in an array that ends with
// null. The helper inherits this process's environment, including the two variables set by the
// fixture.
pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> store = args;
    for (auto& a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, store[0].c_str(), nullptr, nullptr, argv.data(), environ);
    return pid;
}

// Follows the shell's convention: a process ended by a signal gives 128 plus the signal's number,
// so SIGKILL (9) gives 137.
int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

// A tidy or an undo killed at any point, then a fresh engine: the journal is settled and
// a whole-run undo puts every file back with its content. Nothing lost, nothing doubled,
// no temporary item left.
class CrashRecoveryTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Members are built in the order of their declaration, so dir has to come before those that
    // use its path.
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    std::string source = dir / "src";

    void makeFiles(int count, size_t bigSize = 0) {
        for (int i = 0; i < count; ++i)
            writeFile(source + "/file" + std::to_string(i) + ".txt", "content " + std::to_string(i));
        if (bigSize) writeFile(source + "/big.bin", std::string(bigSize, 'B'));
    }

    void settleAndUndo(const std::string& target, int count, size_t bigSize) {
        Store store(dir / "store");
        store.reconcileInterrupted();
        const auto runs = store.runs(5);
        ASSERT_FALSE(runs.empty());
        Undoer undoer(store);
        const auto outcome = undoer.undo(runs.front().id, std::nullopt, false);
        EXPECT_FALSE(outcome.error);
        for (const auto& p : outcome.problems)
            ADD_FAILURE() << p.op.src << ": " << p.message;
        for (int i = 0; i < count; ++i) {
            const std::string p = source + "/file" + std::to_string(i) + ".txt";
            ASSERT_TRUE(exists(p)) << p;
            EXPECT_EQ(readFile(p), "content " + std::to_string(i));
        }
        if (bigSize) {
            EXPECT_EQ(readFile(source + "/big.bin"), std::string(bigSize, 'B'));
        }
        // Counts names, so any leftover beside the expected files shows up. With 3 small files and
        // the big one, there must be 4.
        EXPECT_EQ(namesIn(source).size(), static_cast<size_t>(count) + (bigSize ? 1 : 0))
            << "nothing extra, no temporary";
        // The message is built when the check fails, which means the list has an element, so
        // front() is valid there.
        EXPECT_TRUE(namesIn(target).empty())
            << "nothing doubled at the destination: " << namesIn(target).front();
    }
};

TEST_F(CrashRecoveryTest, TidyKilledAtOperationNIsPutBackWhole) {
    for (const int killAt : {1, 137, 251, 1999}) {
        SCOPED_TRACE(killAt);
        // Each round starts with a new store, so the first run found in it belongs to this round.
        removeTree(source);
        removeTree(dir / "out");
        removeTree(dir / "store");
        makeFiles(2000);
        makeDirs(dir / "out");
        const int status = waitFor(spawn(
            {helperPath("crash_tidy"), "tidy", dir / "store", source, dir / "out", std::to_string(killAt)}));
        ASSERT_EQ(status, 128 + SIGKILL);
        settleAndUndo(dir / "out", 2000, 0);
    }
}

TEST_F(CrashRecoveryTest, UndoKilledMidWayIsFinishedByTheNextUndo) {
    makeFiles(2000);
    makeDirs(dir / "out");
    // A kill number of 0 lets the tidy run to its end, hence status 0 and an empty source.
    ASSERT_EQ(waitFor(spawn({helperPath("crash_tidy"), "tidy", dir / "store", source, dir / "out", "0"})), 0);
    EXPECT_TRUE(namesIn(source).empty());
    ASSERT_EQ(waitFor(spawn({helperPath("crash_tidy"), "undo", dir / "store", "700"})), 128 + SIGKILL);
    settleAndUndo(dir / "out", 2000, 0);
}

TEST_F(CrashRecoveryTest, CrossDiskTidyKilledBeforeTheOriginalLeavesOrDuringTheCopy) {
    // The other disk: a scratch file system inside the test's home (system folders such
    // as /dev/shm are never written to by a tidy).
    struct Mount {
        std::string path;
        bool ok;
        // Detaches the mount even if something in it is still open, before the fixture removes the
        // folder around it.
        ~Mount() {
            if (ok) umount2(path.c_str(), MNT_DETACH);
        }
    } other{dir / "other", false};
    makeDirs(other.path);
    other.ok = geteuid() == 0 && mount("tmpfs", other.path.c_str(), "tmpfs", 0, "size=600m") == 0;
    if (!other.ok) GTEST_SKIP() << "needs root to mount a second file system";
    struct {
        const std::string& path() const { return p; }
        std::string p;
    } shm{other.path};
    // Killed as the 3rd original is about to go to the Trash: its copy is in place.
    makeFiles(20);
    ASSERT_EQ(
        waitFor(spawn({helperPath("crash_tidy"), "tidy", dir / "store", source, shm.path(), "3", "trash"})),
        128 + SIGKILL);
    settleAndUndo(shm.path(), 20, 0);

    // Killed while a large file is being copied: a temporary copy is left on the other disk.
    removeTree(dir / "store");
    removeTree(source);
    // 256 << 20 is 268,435,456 bytes, which fits the 600m disk and gives the loop below time to
    // catch the copy.
    const size_t big = 256u << 20;
    makeFiles(3, big);
    const pid_t pid = spawn({helperPath("crash_tidy"), "tidy", dir / "store", source, shm.path(), "0"});
    bool caught = false;
    // 20,000 rounds with a pause of 200 microseconds make at least 4 seconds before it gives up.
    for (int i = 0; i < 20000 && !caught; ++i) {
        for (const auto& n : namesIn(shm.path()))
            if (n.starts_with(".sorvane-partial-")) caught = true;
        if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Done even when no partial copy was seen, so that no helper is still running when the disk is
    // unmounted.
    kill(pid, SIGKILL);
    waitFor(pid);
    if (!caught) GTEST_SKIP() << "the copy finished before it could be interrupted";
    // Also requires the partial copy to be gone, since the other disk must end up empty.
    settleAndUndo(shm.path(), 3, big);
}
