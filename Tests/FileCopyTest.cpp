/*
 * Copies files, folders and links with FileCopy and compares the result with the source, attribute
 * by attribute. Helpers read modes, times and extended attributes without following links, and the
 * fixture builds a file with everything a copy must keep and then compares two such files. The
 * other cases cover what must be refused: special files, occupied targets and a source that ends
 * too early. Parts that need a second file system, or a kernel file with a misleading size, are
 * skipped where there is none.
 */
#include "platform/FileCopy.h"
#include "TestSupport.h"
#include "platform/FileOps.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Reads the attribute of a link itself, not of its target. Absence and failure both give nullopt,
// and so does a value over 4096 bytes, so comparing two results proves equality only for values
// that fit.
std::optional<std::string> xattr(const std::string& p, const char* name) {
    char buf[4096];
    const ssize_t n = lgetxattr(p.c_str(), name, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

// Support depends on the file system, so it is found out by trying on a throwaway file, which is
// removed again before the folder is used.
bool canHoldUserAttributes(const std::string& folder) {
    const std::string probe = folder + "/.probe";
    writeFile(probe, "");
    const bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

// Does not follow links, so a copied link can be told from a copied target. On failure it records
// the error and returns a zeroed struct, which lets the caller go on.
struct stat lstatOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st;
}

} // namespace

class FileCopyTest : public ::testing::Test {
  protected:
    TempDir dir;

    // A file with everything a copy must keep.
    void makeRichFile(const std::string& p) {
        writeFile(p, "content of the file");
        chmod(p.c_str(), 0640);
        // The first entry is the access time, the second the modification time. Nanoseconds that
        // are not round show up a copy that keeps only seconds or microseconds. The times are set
        // after the content, since writing would change them; adding attributes later leaves both
        // alone.
        const timespec times[2] = {{1'600'000'000, 123'456'789}, {1'500'000'000, 987'654'321}};
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        if (canHoldUserAttributes(dir.path())) {
            ASSERT_EQ(setxattr(p.c_str(), "user.xdg.tags", "Red,Work", 8, 0), 0);
            ASSERT_EQ(setxattr(p.c_str(), "user.sorvane.added", "x", 1, 0), 0);
        }
    }

    void expectSameFileMetadata(const std::string& a, const std::string& b) {
        // Both status records are taken before the contents are read, because reading a file can
        // move its access time.
        const auto sa = lstatOf(a), sb = lstatOf(b);
        EXPECT_EQ(sa.st_mode, sb.st_mode) << b;
        EXPECT_EQ(sa.st_mtim.tv_sec, sb.st_mtim.tv_sec) << b;
        EXPECT_EQ(sa.st_mtim.tv_nsec, sb.st_mtim.tv_nsec) << b;
        EXPECT_EQ(sa.st_atim.tv_nsec, sb.st_atim.tv_nsec) << b;
        EXPECT_EQ(readFile(a), readFile(b));
        // Where the file system holds no user attributes, both sides give nullopt and the
        // comparison still passes.
        for (const char* name : {"user.xdg.tags", "user.sorvane.added"})
            EXPECT_EQ(xattr(a, name), xattr(b, name)) << name;
    }
};

TEST_F(FileCopyTest, FileKeepsModeTimesAndUserAttributesOnThisAndAnotherDisk) {
    makeRichFile(dir / "a.txt");
    FileCopy::copy(dir / "a.txt", dir / "b.txt");
    expectSameFileMetadata(dir / "a.txt", dir / "b.txt");
    // The copy within one disk has been checked by now; only the second half is skipped.
    if (!onDifferentDevices(dir.path(), "/dev/shm")) GTEST_SKIP() << "no second file system";
    TempDir shm("/dev/shm");
    FileCopy::copy(dir / "a.txt", shm / "a.txt");
    expectSameFileMetadata(dir / "a.txt", shm / "a.txt");
}

TEST_F(FileCopyTest, FolderTreeIsCopiedWithLinksAsLinks) {
    makeRichFile(dir / "src/a.txt");
    writeFile(dir / "src/sub/deep/b.bin", std::string(70000, 'b'));
    ASSERT_EQ(symlink("a.txt", (dir / "src/link").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere/at/all", (dir / "src/dangling").c_str()), 0);
    ASSERT_EQ(symlink("..", (dir / "src/sub/up").c_str()), 0); // would loop if followed
    // The write permission is taken away only after the folder has been filled. The copy faces the
    // same order: it has to create the contents of its own "sub" before giving that folder mode
    // 0555.
    chmod((dir / "src/sub").c_str(), 0555);

    FileCopy::copy(dir / "src", dir / "dst");

    expectSameFileMetadata(dir / "src/a.txt", dir / "dst/a.txt");
    EXPECT_EQ(readFile(dir / "dst/sub/deep/b.bin"), std::string(70000, 'b'));
    EXPECT_EQ(lstatOf(dir / "dst/sub").st_mode & 07777, 0555u);
    for (const char* link : {"link", "dangling", "sub/up"}) {
        EXPECT_TRUE(S_ISLNK(lstatOf(dir / ("dst/" + std::string(link))).st_mode)) << link;
        // readlink adds no closing NUL, so the zeroed buffers are what makes the string comparison
        // below work.
        char a[256] = {}, b[256] = {};
        ASSERT_GT(readlink((dir / ("src/" + std::string(link))).c_str(), a, sizeof a), 0);
        ASSERT_GT(readlink((dir / ("dst/" + std::string(link))).c_str(), b, sizeof b), 0);
        EXPECT_STREQ(a, b);
    }
    // Deleting an entry needs write permission on the folder that holds it, which mode 0555 denies
    // to an ordinary user. removeItem has to cope with that.
    EXPECT_TRUE(FileCopy::removeItem(dir / "dst")) << "a copied read-only folder can still be removed";
    EXPECT_FALSE(exists(dir / "dst"));
    EXPECT_TRUE(exists(dir / "src/sub/deep/b.bin")) << "removal never follows a link";
}

TEST_F(FileCopyTest, SpecialFilesAreRefusedWithoutBeingOpened) {
    // Opening a pipe for reading waits until somebody writes to it, so a copy that opened it first
    // could hang here for good.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    makeDirs(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "folder/pipe").c_str(), 0644), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir / "sock";
    // The address field has a small fixed size, and the strcpy below does not check it. Strictly
    // less leaves room for the closing NUL.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the descriptor leaves the socket's name in the folder, and that is the item the copy
    // meets.
    close(s);

    for (const char* name : {"pipe", "folder", "sock"}) {
        try {
            FileCopy::copy(dir / name, dir / (std::string(name) + ".copy"));
            FAIL() << name << " was copied";
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), FileError::fileWriteUnknown);
            EXPECT_NE(std::string(e.what()).find("is a special file (a pipe, socket or device)"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_TRUE(FileCopy::isSpecialFile(dir / "pipe"));
    EXPECT_TRUE(FileCopy::isSpecialFile(dir / "sock"));
    // The question is about the item itself. A folder that holds a pipe is not special, yet
    // copying it fails once the pipe inside is found.
    EXPECT_FALSE(FileCopy::isSpecialFile(dir / "folder"));
}

TEST_F(FileCopyTest, ExistingTargetIsNeverReplaced) {
    writeFile(dir / "a", "new");
    writeFile(dir / "b", "old");
    makeDirs(dir / "d");
    try {
        FileCopy::copy(dir / "a", dir / "b");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), FileError::fileWriteFileExists);
    }
    // A folder meeting an existing file is refused as well, not only a file meeting a file.
    EXPECT_THROW(FileCopy::copy(dir / "d", dir / "b"), FileError);
    EXPECT_EQ(readFile(dir / "b"), "old");
}

TEST_F(FileCopyTest, SparseFileStaysSparse) {
    const std::string p = dir / "sparse";
    {
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        // The second write starts at 8 << 20 = 8,388,608, which leaves a hole after the first four
        // bytes and makes the file 8,388,612 bytes long.
        ASSERT_EQ(pwrite(fd, "tail", 4, 8 << 20), 4);
        close(fd);
    }
    FileCopy::copy(p, dir / "copy");
    EXPECT_EQ(lstatOf(dir / "copy").st_size, (8 << 20) + 4);
    // st_blocks counts units of 512 bytes. Written out in full, the file would need over 16,384 of
    // them, so fewer than 1024 shows that the hole was kept.
    EXPECT_LT(lstatOf(dir / "copy").st_blocks, 1024) << "holes were written out";
    EXPECT_EQ(readFile(dir / "copy"), readFile(p));
}

// A source that ends before the size it reported (as one that shrinks while it is read
// does) must fail the copy: padding the rest with zeros would give a copy that passes a
// size-only check. A kernel status file is such a source: its size says 4096 bytes, it
// holds a few.
TEST_F(FileCopyTest, SourceEndingBeforeItsSizeFailsTheCopyInsteadOfBeingPadded) {
    const std::string shortFile = "/sys/devices/system/cpu/online";
    struct stat st {};
    // The case needs a regular file whose reported size is larger than what can be read from it.
    // Where the kernel offers none, the test is skipped.
    if (stat(shortFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) <= readFile(shortFile).size())
        GTEST_SKIP() << "no file here reports more bytes than it holds";
    try {
        FileCopy::copy(shortFile, dir / "copy");
        FAIL() << "a short source was copied, " << readFile(dir / "copy").size() << " bytes";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "“online” changed while it was being copied, so the copy wasn’t used.");
    }
}
