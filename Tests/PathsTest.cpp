/*
 * Tests how Paths resolves links in folders, using real links in a temporary folder, and how
 * ShortMemo keeps computed answers for a limited time. The memo tests pass in their own clock, so
 * they move time forward by changing a variable and need no waiting.
 */
#include "model/Paths.h"
#include "TestSupport.h"
#include "values/ShortMemo.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

TEST(PathsTest, CanonicalResolvesTheFolderButNotTheItem) {
    TempDir tmp;
    makeDirs(tmp / "real");
    writeFile(tmp / "real/file.txt", "x");
    ASSERT_EQ(symlink((tmp / "real").c_str(), (tmp / "via").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "real/file.txt").c_str(), (tmp / "real/alias").c_str()), 0);
    EXPECT_EQ(Paths::canonical(tmp / "via/file.txt"), tmp / "real/file.txt");
    // The last part stays as it is even when it is a link: alias is not replaced by file.txt.
    EXPECT_EQ(Paths::canonical(tmp / "via/alias"), tmp / "real/alias");
    // Neither `sub` nor the item has to exist: dots are worked out and missing parts kept behind
    // the resolved folder.
    EXPECT_EQ(Paths::canonical(tmp / "via/./sub/../not-yet.txt"), tmp / "real/not-yet.txt");
    EXPECT_EQ(Paths::canonical(tmp / "via/missing/x.txt"), tmp / "real/missing/x.txt");
    // A folder that leads to "/", a name right below "/", a trailing "/".
    ASSERT_EQ(symlink("/", (tmp / "top").c_str()), 0);
    EXPECT_EQ(Paths::canonical(tmp / "top/etc"), "/etc");
    EXPECT_EQ(Paths::canonical("/etc"), "/etc");
    EXPECT_EQ(Paths::canonical(tmp / "via/sub/"), tmp / "real/sub");
}

TEST(PathsTest, ResolvedFolderCachesExistingPathsOnly) {
    TempDir tmp;
    makeDirs(tmp / "a");
    makeDirs(tmp / "b");
    const std::string link = tmp / "link";
    // Were this answer cached, the next call would still return the link's own path and not `a`.
    EXPECT_EQ(Paths::resolvedFolder(link), link); // nothing there yet: not cached
    ASSERT_EQ(symlink((tmp / "a").c_str(), link.c_str()), 0);
    EXPECT_EQ(Paths::resolvedFolder(link), tmp / "a");
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink((tmp / "b").c_str(), link.c_str()), 0);
    EXPECT_EQ(Paths::resolvedFolder(link), tmp / "a") << "a fresh answer is served for a few seconds";
}

TEST(ShortMemoTest, ServesAnswersForTheirLifetime) {
    double now = 1000;
    ShortMemo memo(2.0, [&] { return DateTime{now}; });
    int calls = 0;
    // The text carries the number of the call that made it, so it shows whether an answer was
    // stored or computed anew.
    auto compute = [&] {
        ++calls;
        return "v" + std::to_string(calls);
    };
    EXPECT_EQ(memo.value("k", compute), "v1");
    now += 1.9;
    EXPECT_EQ(memo.value("k", compute), "v1");
    EXPECT_EQ(calls, 1);
    now += 0.1; // exactly the lifetime: stale
    EXPECT_EQ(memo.value("k", compute), "v2");
    EXPECT_EQ(memo.value("other", compute), "v3");
}

TEST(ShortMemoTest, AnswerCountsFromWhenItsComputationBegan) {
    double now = 0;
    ShortMemo memo(5.0, [&] { return DateTime{now}; });
    memo.value("k", [&] {
        now += 4; // a slow computation
        return std::string("slow");
    });
    // The time is now 5.5. Counted from the start at 0 the answer is past its 5 seconds; counted
    // from its end at 4 it would be 1.5 old and still be served.
    now += 1.5;
    EXPECT_EQ(memo.value("k", [] { return std::string("new"); }), "new");
}

TEST(ShortMemoTest, EmptiedWholePastItsBound) {
    // The clock stands still, so no entry can expire and k0 can be lost only through the emptying.
    ShortMemo memo(100.0, [] { return DateTime{0}; });
    for (std::size_t i = 0; i <= ShortMemo::kMaxEntries; ++i)
        memo.value("k" + std::to_string(i), [] { return std::string("x"); });
    EXPECT_EQ(memo.value("k0", [] { return std::string("kept"); }), "x");
    memo.value("one-more", [] { return std::string("y"); }); // 20,001 stored: emptied before this store
    EXPECT_EQ(memo.value("k0", [] { return std::string("recomputed"); }), "recomputed");
}
