/*
 * Checks that FileOps::rename moves files and folders without replacing what is at the target, and
 * that a refusal carries enough detail for the caller to choose its next step. Failures arrive as
 * FileError: most of the error numbers tested map to the file domain with a path and an underlying
 * errno, while EXDEV stays a plain posix error. The same promise is then tested on disks that lack
 * the no-replace flag and hard links. The disk tests check afterwards that a refused source is
 * still in place.
 */
#include "platform/FileOps.h"
#include "RefusingDisk.h"
#include "TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

// GoogleTest builds a new fixture object for each test, so files left by one test are not seen by
// the next.
class FileOpsTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(FileOpsTest, RenamesWithinAVolume) {
    writeFile(dir / "a.txt", "A");
    FileOps::rename(dir / "a.txt", dir / "b.txt");
    EXPECT_FALSE(exists(dir / "a.txt"));
    EXPECT_EQ(readFile(dir / "b.txt"), "A");
}

TEST_F(FileOpsTest, NeverReplacesAFileOrAFolder) {
    writeFile(dir / "a.txt", "A");
    writeFile(dir / "b.txt", "B");
    makeDirs(dir / "empty");
    writeFile(dir / "full/x", "X");
    for (const char* target : {"b.txt", "empty", "full"}) {
        try {
            // A plain POSIX rename would silently replace b.txt and would answer EISDIR for the
            // two folders. Here all three targets must give the same EEXIST result.
            FileOps::rename(dir / "a.txt", dir / target);
            // Reached when no exception came. FAIL records the failure and returns from the test
            // instead of throwing, so the catch below does not swallow it.
            FAIL() << "replaced " << target;
        } catch (const FileError& e) {
            EXPECT_EQ(e.domain(), FileError::Domain::file);
            EXPECT_EQ(e.code(), FileError::fileWriteFileExists);
            EXPECT_EQ(e.path(), dir / target);
            EXPECT_EQ(e.url(), dir / target);
            EXPECT_EQ(e.underlyingPosix(), EEXIST);
            EXPECT_FALSE(FileOps::isCrossDevice(e));
        }
    }
    // A refused rename has to leave both sides as they were, the source included.
    EXPECT_EQ(readFile(dir / "a.txt"), "A");
    EXPECT_EQ(readFile(dir / "b.txt"), "B");
    EXPECT_TRUE(exists(dir / "full/x"));
}

TEST_F(FileOpsTest, MissingSourceIsReportedAgainstTheSource) {
    try {
        FileOps::rename(dir / "nope", dir / "b");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), FileError::fileNoSuchFile);
        EXPECT_EQ(e.path(), dir / "nope");
        // The url is set when the error is about the target. Here the source is at fault, so it
        // stays empty and path names the source.
        EXPECT_FALSE(e.url());
        EXPECT_EQ(e.underlyingPosix(), ENOENT);
    }
}

TEST_F(FileOpsTest, CrossDeviceIsABarePosixError) {
    // EXDEV can only be provoked with two file systems, so the test is skipped on a machine where
    // both folders share one.
    if (!onDifferentDevices("/tmp", "/dev/shm")) GTEST_SKIP() << "/tmp and /dev/shm are one file system";
    TempDir shm("/dev/shm");
    writeFile(dir / "a", "A");
    try {
        FileOps::rename(dir / "a", shm / "a");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.domain(), FileError::Domain::posix);
        // In the posix domain the code is the errno itself, not one of the FileError codes.
        EXPECT_EQ(e.code(), EXDEV);
        EXPECT_TRUE(FileOps::isCrossDevice(e));
    }
    EXPECT_TRUE(exists(dir / "a"));
}

TEST(FileOpsErrorTest, MapsErrorNumbersBySymbol) {
    // againstTarget tells which path the error must name: "/to" when true, "/from" when false.
    // ENOENT is the file-domain case that blames the source.
    struct Case {
        int err;
        FileError::Domain domain;
        int code;
        bool againstTarget;
    } cases[] = {
        {EPERM, FileError::Domain::file, FileError::fileWriteNoPermission, true},
        {EACCES, FileError::Domain::file, FileError::fileWriteNoPermission, true},
        {ENOENT, FileError::Domain::file, FileError::fileNoSuchFile, false},
        {EEXIST, FileError::Domain::file, FileError::fileWriteFileExists, true},
        {ENOTEMPTY, FileError::Domain::file, FileError::fileWriteFileExists, true},
        {EXDEV, FileError::Domain::posix, EXDEV, false},
        {ENOSPC, FileError::Domain::file, FileError::fileWriteOutOfSpace, true},
        {EROFS, FileError::Domain::file, FileError::fileWriteVolumeReadOnly, true},
        {EIO, FileError::Domain::file, FileError::fileWriteUnknown, true},
    };
    for (const auto& c : cases) {
        // Building the error straight from a number covers cases such as a full or read-only disk
        // without having to produce one.
        const FileError e = FileOps::error(c.err, "/from", "/to");
        EXPECT_EQ(e.domain(), c.domain) << c.err;
        EXPECT_EQ(e.code(), c.code) << c.err;
        // The path, url and underlying errno are compared for the file domain alone; for EXDEV the
        // domain and code are the whole check.
        if (c.domain == FileError::Domain::file) {
            EXPECT_EQ(e.path(), c.againstTarget ? "/to" : "/from") << c.err;
            EXPECT_EQ(e.underlyingPosix(), c.err);
            EXPECT_EQ(e.url().has_value(), c.againstTarget);
        }
    }
    // isCrossDevice also looks at the underlying errno, so EXDEV is recognised inside a
    // file-domain error. An exception of another type is answered with false.
    EXPECT_TRUE(FileOps::isCrossDevice(FileError(FileError::fileWriteUnknown, "/to", "/to", EXDEV)));
    EXPECT_FALSE(FileOps::isCrossDevice(std::runtime_error("x")));
}

// A disk that refuses the no-replace flag and hard links still renames files and folders,
// and still never replaces anything.
TEST_F(FileOpsTest, ADiskThatRefusesTheFlagAndLinksStillRenamesWithoutReplacing) {
    RefusingDisk fat;
    writeFile(dir / "a.txt", "A");
    writeFile(dir / "folder/x", "X");
    writeFile(dir / "taken.txt", "T");
    makeDirs(dir / "empty");

    FileOps::rename(dir / "a.txt", dir / "b.txt");
    // A folder cannot be hard-linked on Linux, so it needs a way to be renamed that does not
    // depend on links.
    FileOps::rename(dir / "folder", dir / "moved");
    EXPECT_EQ(readFile(dir / "b.txt"), "A");
    EXPECT_EQ(readFile(dir / "moved/x"), "X");
    EXPECT_FALSE(exists(dir / "a.txt"));
    EXPECT_FALSE(exists(dir / "folder"));

    for (const char* target : {"taken.txt", "empty"}) {
        try {
            FileOps::rename(dir / "b.txt", dir / target);
            FAIL() << "replaced " << target;
        } catch (const FileError& e) {
            // The check goes through isOccupied, the question a caller asks, and does not pin the
            // exact code on this path.
            EXPECT_TRUE(FileOps::isOccupied(e)) << target << ": " << e.what();
        }
    }
    EXPECT_EQ(readFile(dir / "taken.txt"), "T");
    EXPECT_EQ(readFile(dir / "b.txt"), "A");
}

// The same on a real exFAT disk through FUSE, which refuses the flag and links, and whose
// names ignore letter case: a name that differs only in case from another item's is that
// item's name, and is never taken from it. A source that is gone is reported as gone, and
// a rename to another disk still says so, so that the item is copied instead.
TEST_F(FileOpsTest, AnExfatDiskThroughFuseRenamesWithoutReplacingAnySpellingOfAName) {
    LoopMount disk({"/usr/sbin/mkfs.exfat"}, 16, "/sbin/mount.exfat-fuse");
    // Mounting needs tools and rights that a machine may lack, so a failed mount skips the test
    // and gives the reason.
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    writeFile(disk / "a.txt", "A");
    writeFile(disk / "b.txt", "B");
    writeFile(disk / "Folder/x", "X");
    makeDirs(disk / "Empty");

    FileOps::rename(disk / "b.txt", disk / "c.txt");
    FileOps::rename(disk / "Folder", disk / "Moved");
    EXPECT_EQ(readFile(disk / "c.txt"), "B");
    EXPECT_EQ(readFile(disk / "Moved/x"), "X");
    // "a.txt" is the exact name of an existing item; the other three match a.txt, Empty and Moved
    // only when case is ignored.
    for (const char* target : {"A.TXT", "a.txt", "EMPTY", "moved"}) {
        try {
            FileOps::rename(disk / "c.txt", disk / target);
            FAIL() << "took " << target;
        } catch (const FileError& e) {
            EXPECT_TRUE(FileOps::isOccupied(e)) << target << ": " << e.what();
        }
    }
    EXPECT_EQ(readFile(disk / "a.txt"), "A");
    EXPECT_EQ(readFile(disk / "c.txt"), "B");
    // Aiming at "moved" must not drop c.txt inside the folder either, so Moved still holds just x.
    EXPECT_EQ(namesIn(disk / "Moved"), std::vector<std::string>{"x"});

    try {
        FileOps::rename(disk / "gone.txt", disk / "d.txt");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), FileError::fileNoSuchFile);
        EXPECT_EQ(e.path(), disk / "gone.txt");
    }
    try {
        FileOps::rename(disk / "c.txt", dir / "c.txt");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_TRUE(FileOps::isCrossDevice(e)) << e.what();
    }
    EXPECT_EQ(readFile(disk / "c.txt"), "B");
}
