#include "platform/Hashing.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
} // namespace

class HashingTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(HashingTest, BytesTextAndFileAgree) {
    EXPECT_EQ(Hashing::sha256(Bytes{}), kEmpty);
    EXPECT_EQ(Hashing::sha256Text("abc"), kAbc);
    EXPECT_EQ(Hashing::sha256(Bytes{'a', 'b', 'c'}), kAbc);
    writeFile(dir / "abc", "abc");
    writeFile(dir / "empty", "");
    EXPECT_EQ(Hashing::sha256(dir / "abc"), kAbc);
    EXPECT_EQ(Hashing::sha256(dir / "empty"), kEmpty);
}

TEST_F(HashingTest, FileSpanningSeveralPiecesHashesWhole) {
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31 + (i >> 20));
    writeFile(dir / "big", content);
    EXPECT_EQ(Hashing::sha256(dir / "big"), Hashing::sha256Text(content));
}

TEST_F(HashingTest, NoDigestForWhatIsNotAReadableRegularFile) {
    makeDirs(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    writeFile(dir / "abc", "abc");
    ASSERT_EQ(symlink("abc", (dir / "link").c_str()), 0);
    EXPECT_FALSE(Hashing::sha256(dir / "missing"));
    EXPECT_FALSE(Hashing::sha256(dir / "folder"));
    EXPECT_FALSE(Hashing::sha256(dir / "pipe")); // returns at once: never waits for a writer
    EXPECT_FALSE(Hashing::sha256("/dev/null"));
    // A link is not the file it points to: a copy check must never pass a link for a file.
    EXPECT_FALSE(Hashing::sha256(dir / "link"));
}

TEST_F(HashingTest, ReadErrorGivesNoDigestRatherThanThatOfThePartRead) {
    // A regular file whose first read fails with EIO: the digest of the empty prefix must
    // not stand in for the file's.
    EXPECT_FALSE(Hashing::sha256("/proc/self/mem"));
}
