/*
 * Tests the search for files by identity: keyOf notes which file a path names, the file is then
 * moved behind the finder's back, and locate walks the given roots to find where it is now. The
 * fixture supplies a throwaway home folder, moveByHand does the noting and moving in that order,
 * and find asks for a single key. The tests also pin what the walk leaves out: hidden items,
 * links, names that are not UTF-8, folders the caller rules out, and what lies past the depth and
 * entry limits.
 */
#include "platform/PathFinder.h"

#include "TestSupport.h"
#include "values/PathText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

class PathFinderTest : public ::testing::Test {
  protected:
    TempDir tmp;
    // Built from `tmp`, so it has to be declared after it. The folder itself appears in SetUp,
    // when Downloads is made inside it.
    std::string home = path::resolvingSymlinks(tmp / "home");

    void SetUp() override { makeDirs(home + "/Downloads"); }

    // Writes a file, notes its identity, then moves it by hand to `to`.
    FileKey moveByHand(const std::string& from, const std::string& to) {
        writeFile(from, "x");
        // The key has to be taken before the rename, while `from` still names the file. A rename
        // within one file system keeps the inode, so the key still fits afterwards.
        auto key = PathFinder::keyOf(from);
        // ASSERT macros need a function that returns void, so a failure here is recorded and an
        // empty key handed back.
        EXPECT_TRUE(key);
        makeDirs(path::deletingLastComponent(to));
        EXPECT_EQ(std::rename(from.c_str(), to.c_str()), 0);
        return key.value_or(FileKey{});
    }

    // A key with no entry in `found` gives nullopt. The cutShort flag is dropped here, so a test
    // that needs it calls locate itself.
    std::optional<std::string> find(const FileKey& key, const std::vector<std::string>& roots,
                                    const PathFinder::Limits& limits = {},
                                    const PathFinder::FolderFilter& skip = {}) {
        auto r = PathFinder::locate({key}, roots, limits, skip);
        auto it = r.found.find(key);
        if (it == r.found.end()) return std::nullopt;
        return it->second;
    }
};

} // namespace

TEST_F(PathFinderTest, FindsAFileMovedWithinHome) {
    const std::string to = home + "/Documents/Invoices/2024/Invoice-2024.pdf";
    const FileKey key = moveByHand(home + "/Downloads/Invoice-2024.pdf", to);
    EXPECT_EQ(find(key, {home}), to);
}

TEST_F(PathFinderTest, FindsAMovedFolder) {
    makeDirs(home + "/Downloads/Project");
    const FileKey key = *PathFinder::keyOf(home + "/Downloads/Project");
    makeDirs(home + "/Work");
    ASSERT_EQ(std::rename((home + "/Downloads/Project").c_str(), (home + "/Work/Project").c_str()), 0);
    EXPECT_EQ(find(key, {home}), home + "/Work/Project");
}

TEST_F(PathFinderTest, DoesNotLookIntoHiddenFolders) {
    const FileKey key = moveByHand(home + "/Downloads/a.pdf", home + "/.stash/a.pdf");
    EXPECT_FALSE(find(key, {home}));
    // The second file lies in a visible folder and is hidden by its own name; it is not reported
    // either.
    const FileKey dotted = moveByHand(home + "/Downloads/b.pdf", home + "/Documents/.b.pdf");
    EXPECT_FALSE(find(dotted, {home}));
}

TEST_F(PathFinderTest, SearchesEveryRootInOrder) {
    const std::string dest = path::resolvingSymlinks(tmp / "dest");
    makeDirs(dest);
    const FileKey key = moveByHand(home + "/Downloads/a.pdf", dest + "/Sorted/a.pdf");
    EXPECT_FALSE(find(key, {home}));
    EXPECT_EQ(find(key, {dest, home + "/Downloads", home}), dest + "/Sorted/a.pdf");
    // A root that does not exist is passed over and does not end the search.
    EXPECT_EQ(find(key, {tmp / "missing", home, dest}), dest + "/Sorted/a.pdf");
}

TEST_F(PathFinderTest, NeverFollowsSymbolicLinks) {
    const std::string outside = path::resolvingSymlinks(tmp / "outside");
    const FileKey key = moveByHand(home + "/Downloads/a.pdf", outside + "/a.pdf");
    ASSERT_EQ(symlink(outside.c_str(), (home + "/Linked").c_str()), 0);
    EXPECT_FALSE(find(key, {home}));
}

TEST_F(PathFinderTest, StopsAtTheDepthLimit) {
    // Four folders lie between home and the file, so a maxDepth of 3 misses it and 4 just reaches
    // it.
    const std::string deep = home + "/1/2/3/4/a.pdf";
    const FileKey key = moveByHand(home + "/Downloads/a.pdf", deep);
    PathFinder::Limits limits;
    limits.maxDepth = 3;
    EXPECT_FALSE(find(key, {home}, limits));
    limits.maxDepth = 4;
    EXPECT_EQ(find(key, {home}, limits), deep);
}

TEST_F(PathFinderTest, StopsAtTheEntryLimitAndSaysSo) {
    for (int i = 0; i < 50; ++i)
        writeFile(home + "/Documents/f" + std::to_string(i), "");
    const FileKey key = moveByHand(home + "/Downloads/a.pdf", home + "/Documents/Sub/a.pdf");
    PathFinder::Limits limits;
    // The walk would meet 54 entries: Downloads and Documents, then f0 to f49 and Sub, then a.pdf.
    // Ten are used up long before the end, while the default limits further down are enough for
    // them all.
    limits.maxEntries = 10;
    auto r = PathFinder::locate({key}, {home}, limits);
    EXPECT_TRUE(r.found.empty());
    EXPECT_TRUE(r.cutShort);
    auto full = PathFinder::locate({key}, {home});
    EXPECT_EQ(full.found.size(), 1u);
    EXPECT_FALSE(full.cutShort);
}

TEST_F(PathFinderTest, SkipsFoldersTheCallerRulesOut) {
    const FileKey key = moveByHand(home + "/Downloads/a.pdf", home + "/Photos.photoslibrary/a.pdf");
    auto skipPackages = [](std::string_view, std::string_view name) {
        return path::pathExtension(name) == "photoslibrary";
    };
    EXPECT_FALSE(find(key, {home}, {}, skipPackages));
    // The same file is found without the filter, so it was the filter that hid it above.
    EXPECT_TRUE(find(key, {home}));
}

TEST_F(PathFinderTest, LeavesOutNamesThatAreNotUtf8) {
    // The bytes ff and fe never occur in UTF-8. A hex escape takes in all hex digits that follow,
    // so the character after it must not be one; here "/" and "." end it.
    const FileKey inBadFolder = moveByHand(home + "/Downloads/a.pdf", home + "/bad\xff/a.pdf");
    const FileKey badName = moveByHand(home + "/Downloads/b.pdf", home + "/Docs/b\xfe.pdf");
    auto r = PathFinder::locate({inBadFolder, badName}, {home});
    EXPECT_TRUE(r.found.empty());
}

TEST_F(PathFinderTest, KeyOfALinkIsTheLinkItself) {
    writeFile(home + "/target", "x");
    ASSERT_EQ(symlink((home + "/target").c_str(), (home + "/link").c_str()), 0);
    auto link = PathFinder::keyOf(home + "/link"), target = PathFinder::keyOf(home + "/target");
    ASSERT_TRUE(link && target);
    EXPECT_NE(link->inode, target->inode);
    EXPECT_EQ(link->fsid0, target->fsid0);
    EXPECT_FALSE(PathFinder::keyOf(home + "/nothing"));
}

TEST_F(PathFinderTest, FindsSeveralAtOnce) {
    const FileKey a = moveByHand(home + "/Downloads/a.pdf", home + "/X/a.pdf");
    const FileKey b = moveByHand(home + "/Downloads/b.pdf", home + "/Y/Z/b.pdf");
    // It shares the file system of `a`, so the inode alone rules it out. A key without a match
    // gets no entry in `found`.
    const FileKey gone{a.fsid0, a.fsid1, ~0ull}; // no such inode under home
    auto r = PathFinder::locate({a, b, gone}, {home});
    EXPECT_EQ(r.found.at(a), home + "/X/a.pdf");
    EXPECT_EQ(r.found.at(b), home + "/Y/Z/b.pdf");
    EXPECT_FALSE(r.found.count(gone));
}
