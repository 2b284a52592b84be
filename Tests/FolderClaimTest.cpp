/*
 * Checks that one folder can be claimed by one holder at a time, both among the threads of a
 * process and between processes. A FolderClaims object tracks the claims made through it and hands
 * out guards that give the folder back when released or destroyed. Other processes are kept out by
 * a lock file in a shared lock folder, named after the lower-cased key. ChildProcess runs a helper
 * that plays the second process, and the tests read its output lines to know when it has claimed
 * or released.
 */
#include "engine/FolderClaim.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

class FolderClaimTest : public ::testing::Test {
  protected:
    // The lock folder has to exist beforehand: claiming does not create it, as the last test
    // shows.
    void SetUp() override { makeDirs(locks()); }
    std::string locks() const { return m_dir / "locks"; }

    /// A helper process holding `key` through the same lock folder.
    std::unique_ptr<ChildProcess> holder(const std::string& key, const std::string& lockFolder = {}) {
        // An empty lockFolder selects the fixture's own folder, so a test passes one only when it
        // wants the helper to use another place.
        return std::make_unique<ChildProcess>(
            helperPath("ClaimHolder"),
            std::vector<std::string>{"locks", lockFolder.empty() ? locks() : lockFolder, key});
    }

    TempDir m_dir;
};

} // namespace

TEST_F(FolderClaimTest, ASecondClaimInTheSameProcessFailsUntilTheFirstIsReleased) {
    FolderClaims claims(locks());
    auto first = claims.claim("/data/Downloads");
    ASSERT_TRUE(first);
    EXPECT_TRUE(claims.isClaimed("/data/Downloads"));
    EXPECT_FALSE(claims.claim("/data/Downloads"));
    // The returned guard is a temporary, so this claim is given back at the end of the statement.
    EXPECT_TRUE(claims.claim("/data/Desktop")) << "other folders stay free";

    first->release();
    EXPECT_FALSE(claims.isClaimed("/data/Downloads"));
    EXPECT_TRUE(claims.claim("/data/Downloads"));
}

TEST_F(FolderClaimTest, ThreadsRacingForOneFolderGetOneClaim) {
    FolderClaims claims(locks());
    std::atomic<int> won{0};
    // The guards outlive the threads. If a winner's guard died with its thread, a later thread
    // could claim the freed folder and the count would exceed one. Each thread writes its own
    // slot, so the vector needs no lock.
    std::vector<std::optional<FolderClaim>> held(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < held.size(); ++i)
        threads.emplace_back([&, i] {
            held[i] = claims.claim("/data/Downloads");
            if (held[i]) ++won;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(won.load(), 1);
}

TEST_F(FolderClaimTest, TheGuardReleasesOnEveryWayOut) {
    FolderClaims claims(locks());
    try {
        auto claim = claims.claim("/data/Downloads");
        ASSERT_TRUE(claim);
        // Unwinding destroys the guard before the handler runs, and that alone must free the
        // folder.
        throw std::runtime_error("the run failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(claims.isClaimed("/data/Downloads"));

    // A moved guard releases once, from its new owner.
    std::optional<FolderClaim> outer;
    {
        auto inner = claims.claim("/data/Downloads");
        ASSERT_TRUE(inner);
        // Moving from an optional leaves it engaged, so inner still destroys a moved-from guard at
        // the end of the block. That guard must not release the claim that outer now owns.
        outer = std::move(inner);
    }
    EXPECT_TRUE(claims.isClaimed("/data/Downloads"));
    outer.reset();
    EXPECT_FALSE(claims.isClaimed("/data/Downloads"));
    auto again = claims.claim("/data/Downloads");
    EXPECT_TRUE(again);
}

TEST_F(FolderClaimTest, TheLockFileIsNamedByTheDigestOfTheLowerCasedKeyAndStaysAfterRelease) {
    // Digest of "/users/ana/downloads", worked out independently.
    EXPECT_EQ(FolderClaims::lockFileName("/Users/Ana/Downloads"),
              "3887d7a181f1f0866bee54bf30f841a04486ec1a8f6293e86a71393e30d25ed3.lock");
    EXPECT_EQ(FolderClaims::lockFileName("/USERS/ana/DOWNLOADS"),
              FolderClaims::lockFileName("/Users/Ana/Downloads"));

    FolderClaims claims(locks());
    // Claims the folder and releases it at once, leaving just the file to look at.
    claims.claim("/Users/Ana/Downloads").reset();
    const std::string file = locks() + "/" + FolderClaims::lockFileName("/Users/Ana/Downloads");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << "the lock file stays after the release";
    // The file holds no data, and its presence does not mean the folder is claimed.
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FolderClaimTest, AnotherProcessHoldingTheFolderKeepsItBusyInEveryLetterCase) {
    auto other = holder("/data/Downloads");
    // Waiting for this line makes sure the helper holds the lock before this process tries;
    // otherwise either side could win.
    ASSERT_EQ(other->readLine(), "claimed");

    FolderClaims claims(locks());
    EXPECT_FALSE(claims.claim("/data/Downloads"));
    EXPECT_FALSE(claims.claim("/DATA/downloads")) << "spellings that differ in case share one lock file";
    // isClaimed answers for claims made through this object, so it stays false although the helper
    // holds the folder.
    EXPECT_FALSE(claims.isClaimed("/data/Downloads")) << "a failed claim leaves nothing behind";
    EXPECT_TRUE(claims.claim("/data/Desktop"));

    // Closing its input tells the helper to let go. Its "released" line is awaited before the
    // folder is claimed again.
    other->closeInput();
    ASSERT_EQ(other->readLine(), "released");
    EXPECT_EQ(other->wait(), 0);
    EXPECT_TRUE(claims.claim("/data/Downloads"));
}

TEST_F(FolderClaimTest, AClaimHereKeepsAnotherProcessOut) {
    FolderClaims claims(locks());
    auto mine = claims.claim("/data/Downloads");
    ASSERT_TRUE(mine);
    auto other = holder("/data/DOWNLOADS");
    EXPECT_EQ(other->readLine(), "busy");
    EXPECT_EQ(other->wait(), 3);
}

TEST_F(FolderClaimTest, AKilledHolderFreesTheClaim) {
    auto other = holder("/data/Downloads");
    ASSERT_EQ(other->readLine(), "claimed");
    // SIGKILL cannot be caught, so no guard in the helper gets to run; the system has to drop the
    // lock when the process ends.
    other->kill(SIGKILL);
    // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137. Waiting
    // also ensures the process is gone before the claim below.
    EXPECT_EQ(other->wait(), 128 + SIGKILL);

    FolderClaims claims(locks());
    EXPECT_TRUE(claims.claim("/data/Downloads"));
}

TEST_F(FolderClaimTest, WithoutALockFolderClaimsKeepOnlyThisProcessApart) {
    const std::string missing = m_dir / "no-such-folder";
    FolderClaims claims(missing);
    auto mine = claims.claim("/data/Downloads");
    ASSERT_TRUE(mine);
    EXPECT_FALSE(claims.claim("/data/Downloads"));

    auto other = holder("/data/Downloads", missing);
    EXPECT_EQ(other->readLine(), "claimed") << "no lock file, so another process is not kept out";
    other->closeInput();
    EXPECT_EQ(other->readLine(), "released");
    // Neither process may create the missing lock folder as a side effect.
    EXPECT_FALSE(exists(missing));
}
