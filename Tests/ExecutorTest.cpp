/*
 * Runs planned file operations through an Executor on real files in a temporary folder and checks
 * both what perform returns and what is left on disk. Most cases build an op with opOf, perform
 * it, then read the files back or catch the thrown error. Moves between disks are reached through
 * a real second file system at /dev/shm or by volumeOverride, and trashItem is swapped where the
 * Trash has to be watched or has to fail. After many operations, failed ones above all, the tests
 * look for leftover temporary names. ItemChecks, which compares identities and contents, is tested
 * here too.
 */
#include "engine/Executor.h"
#include "TestSupport.h"
#include "journal/Store.h"
#include "model/EngineErrors.h"
#include "model/FileItem.h"
#include "model/Paths.h"
#include "platform/FileOps.h"
#include "platform/Hashing.h"
#include "platform/ItemChecks.h"
#include "platform/Trash.h"
#include "values/Json.h"
#include "values/PathText.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// The meaning of dst depends on the kind: a path for move, copy and zip, but a JSON array of tag
// names for tag. Kinds that act on one path, such as mkdir and trash, leave it empty. The sequence
// number is fixed at 1 because each op here is performed alone.
NewOp opOf(OpKind kind, const std::string& src, std::optional<std::string> dst = std::nullopt) {
    NewOp op;
    op.seq = 1;
    op.item = src;
    op.kind = kind;
    op.src = src;
    op.dst = std::move(dst);
    return op;
}

// The prefix also covers the names made by Executor::partialPath, which start with
// ".sorvane-partial-", so a half-made copy is found as well. Pass the folder in which the
// operation would have put its temporary item.
bool anyTemporaryIn(const std::string& folder) {
    for (const auto& n : namesIn(folder))
        if (n.starts_with(".sorvane-")) return true;
    return false;
}

// Writing one byte at offset size - 1 gives the file its full length without storing the bytes
// before it, which read as zeros. Two files made with different last bytes therefore have equal
// sizes and differ only at the very end. O_TRUNC lets a test reuse a name. A failed ASSERT leaves
// only this helper, not the test that called it.
void makeSparse(const std::string& p, off_t size, char last) {
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, &last, 1, size - 1), 1);
    close(fd);
}

} // namespace

// Every test gets its own home, Trash and data folder.
class ExecutorTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared and destroyed in reverse. The folder has to
    // come first because the others take paths from it, and both variables have to be set before
    // the store and the executor exist. On the way out the folder goes last, after everything that
    // uses it.
    TempDir dir;
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    Store store{dir / "store"};
    Executor executor{store};

    // The Trash lies below XDG_DATA_HOME, which this fixture points at the "data" folder, with the
    // trashed items themselves under "files".
    std::string inTrash(const std::string& name) { return dir / ("data/Trash/files/" + name); }
};

// A freed inode goes to the next item made, so an identity holds the type and, where the
// file system keeps it, the birth time; records of device and inode alone still compare.
TEST(ItemIdentityTest, AReusedInodeOrAnotherTypeIsAnotherItem) {
    using ItemChecks::Sameness;
    // The id reads device, inode, type letter, then birth time, divided by colons: device 2049,
    // inode 77, type f. A folder carries no size, which the comparison can use when an older
    // record has no type letter.
    const ItemChecks::Identity file{"2049:77:f:1700000000.000000001", 10};
    const ItemChecks::Identity folder{"2049:77:d:1700000000.000000001", std::nullopt};
    const ItemChecks::Identity noBirth{"2049:77:f", 10};
    // Each row sets a stored id and size against the item as it is now. A part that one side lacks
    // is not held against it. A differing birth time or generation proves that the inode was used
    // again, but a differing modification time gives only cannotTell, since writing to the same
    // file changes it too.
    const struct {
        std::string recorded;
        std::optional<std::int64_t> size;
        ItemChecks::Identity now;
        Sameness expected;
    } cases[] = {
        {"2049:77:f:1700000000.000000001", 10, file, Sameness::same},
        {"2049:77:f:1700000000.000000001", 10, {"2049:77:f:1700000099.5", 10}, Sameness::reusedInode},
        {"2049:77:f:1700000000.000000001", 10, folder, Sameness::otherType},
        {"2049:78:f:1700000000.000000001", 10, file, Sameness::otherItem},
        {"2049:77:f", 10, file, Sameness::same}, // no birth time on one side: device and inode decide
        {"2049:77:f:1700000000.000000001", 10, noBirth, Sameness::same},
        {"2049:77", 10, file, Sameness::same},        // an older record
        {"2049:77", 10, folder, Sameness::otherType}, // its size says it was a file
        {"2049:77", std::nullopt, folder, Sameness::same},
        {"2049:77", std::nullopt, {"2049:80:d", std::nullopt}, Sameness::otherItem},
        // Without birth times: the inode's generation, else a file's modification time.
        {"2049:77:f:g51", 10, {"2049:77:f:g51", 10}, Sameness::same},
        {"2049:77:f:g51", 10, {"2049:77:f:g52", 10}, Sameness::reusedInode},
        {"2049:77:f:g51", 10, {"2049:78:f:g51", 10}, Sameness::otherItem},
        {"2049:77:f:m1700000000.000000001", 10, {"2049:77:f:m1700000000.000000001", 10}, Sameness::same},
        {"2049:77:f:m1700000000.000000001",
         10,
         {"2049:77:f:m1700000500.000000000", 10},
         Sameness::cannotTell},
        {"2049:77:f:m1700000000.000000001", 10, {"2049:77:f:g52", 10}, Sameness::reusedInode},
        // Where inode numbers do not last (FUSE), the number is left out of it: only the
        // disk, the type and a file's modification time are compared, also against
        // records made before such disks were known.
        {"1792:3:f:n1700000000.000000001", 10, {"1792:7:f:n1700000000.000000001", 10}, Sameness::same},
        {"1792:3:f:n1700000000.000000001", 10, {"1792:7:f:n1700000500.0", 10}, Sameness::cannotTell},
        {"1792:3:f:n1700000000.000000001", 10, {"1792:7:f:n1700000000.000000001", 11}, Sameness::cannotTell},
        {"1792:3:f:m1700000000.000000001", 10, {"1792:7:f:n1700000000.000000001", 10}, Sameness::same},
        {"1792:2:d", std::nullopt, {"1792:6:d:n", std::nullopt}, Sameness::same},
        {"1792:3:f:n1700000000.000000001", 10, {"1792:7:d:n", std::nullopt}, Sameness::otherType},
        {"1792:3:f:n1700000000.000000001", 10, {"1793:3:f:n1700000000.000000001", 10}, Sameness::otherItem},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemChecks::compare(c.recorded, c.size, c.now), c.expected)
            << c.recorded << " vs " << c.now.id;
}

// The steps build on each other: mkdir makes the folder that the move goes into, the moved file is
// the source of the copy, and the copy is the source of the last move, the one without a target.
// Reordering them breaks the later ones.
TEST_F(ExecutorTest, EachKindDoesItsOneThing) {
    writeFile(dir / "a.txt", "A");
    writeFile(dir / "tagged.txt", "T");
    writeFile(dir / "folder/inner.txt", "I");
    writeFile(dir / "bin.txt", "B");

    // An empty Performed means that there is nothing to report beyond the op itself; mkdir and
    // copy both return it.
    EXPECT_EQ(executor.perform(opOf(OpKind::mkdir, dir / "new")), Executor::Performed{});
    EXPECT_TRUE(exists(dir / "new"));

    // A rename keeps the item's identity, so the move knows it without looking again.
    const auto before = ItemChecks::identity(dir / "a.txt");
    const auto moved = executor.perform(opOf(OpKind::move, dir / "a.txt", dir / "new/a.txt"));
    EXPECT_EQ(moved, (Executor::Performed{std::nullopt, std::nullopt, before}));
    // The identity must also match a fresh look at the new path. The line above only proves that
    // the old one was handed on.
    EXPECT_EQ(moved.identity, ItemChecks::identity(dir / "new/a.txt"));
    EXPECT_EQ(readFile(dir / "new/a.txt"), "A");
    EXPECT_FALSE(exists(dir / "a.txt"));

    EXPECT_EQ(executor.perform(opOf(OpKind::copy, dir / "new/a.txt", dir / "copy.txt")),
              Executor::Performed{});
    EXPECT_EQ(readFile(dir / "copy.txt"), "A");
    EXPECT_EQ(readFile(dir / "new/a.txt"), "A");

    // One tag is there beforehand, so the op has to add to the list and not replace it. "Keep"
    // plus ["Red","Keep","Work"] gives Keep, Red, Work: tags already present stay in front, new
    // ones follow in the order given, and the repeated "Keep" is not added twice.
    ASSERT_NO_THROW(Executor::writeTags(dir / "tagged.txt", {"Keep"}));
    executor.perform(opOf(OpKind::tag, dir / "tagged.txt", R"(["Red","Keep","Work"])"));
    EXPECT_EQ(Executor::readTags(dir / "tagged.txt"), (std::vector<std::string>{"Keep", "Red", "Work"}));
    executor.perform(opOf(OpKind::tag, dir / "tagged.txt", R"(["Red"])")); // all there: unchanged, succeeds
    EXPECT_EQ(Executor::readTags(dir / "tagged.txt"), (std::vector<std::string>{"Keep", "Red", "Work"}));

    executor.perform(opOf(OpKind::zip, dir / "folder", dir / "folder.zip"));
    EXPECT_TRUE(exists(dir / "folder.zip"));
    // Archiving leaves its source in place, so the folder's contents must still be there.
    EXPECT_TRUE(exists(dir / "folder/inner.txt"));

    const auto trashed = executor.perform(opOf(OpKind::trash, dir / "bin.txt"));
    // The result's dst tells where the item ended up in the Trash. It is reported in canonical
    // form, so the expected path has to be made canonical too. The extra field stays empty here; a
    // move between disks fills it.
    EXPECT_EQ(trashed.dst, Paths::canonical(inTrash("bin.txt")));
    EXPECT_FALSE(trashed.extra);
    EXPECT_FALSE(exists(dir / "bin.txt"));

    // Nothing to do when a move, copy or archive has no target.
    EXPECT_EQ(executor.perform(opOf(OpKind::move, dir / "copy.txt")), Executor::Performed{});
    EXPECT_FALSE(anyTemporaryIn(dir.path()));
}

// Two readers have to agree on how the attribute is split: FileItem::read, which the scan uses,
// and Executor::readTags, which the tag op builds on. If they differed, adding a tag could alter
// tags the user already had.
TEST_F(ExecutorTest, TagsAreReadAsTheScanReadThem) {
    // Other programs write the attribute in their own ways; adding a tag must keep each
    // of the user's tags exactly as the preview showed it.
    const std::string raws[] = {"Red,Blue", " Red , Blue ", "Red,,Blue,", std::string("Red,Blue\0", 9),
                                "\t",       "Rot,Blå"};
    // The fourth value is given an explicit length of 9, eight characters and a closing NUL,
    // because a plain literal would stop before the NUL. Trimming, empty pieces and a value of
    // white space alone are covered by the others.
    for (const auto& raw : raws) {
        SCOPED_TRACE(raw);
        const std::string p = dir / "item.txt";
        writeFile(p, "x");
        // Flags of 0 create the attribute or replace it, so each round starts from its own raw
        // value and not from the list that the round before wrote.
        ASSERT_EQ(lsetxattr(p.c_str(), "user.xdg.tags", raw.data(), raw.size(), 0), 0);
        const auto scanned = FileItem::read(p, false);
        ASSERT_TRUE(scanned);
        EXPECT_EQ(Executor::readTags(p), scanned->tags);
        executor.perform(opOf(OpKind::tag, p, R"(["Green"])"));
        // None of the raw values holds "Green", so the expected list is the scanned one with a
        // single tag at its end.
        auto expected = scanned->tags;
        expected.push_back("Green");
        EXPECT_EQ(FileItem::read(p, false)->tags, expected);
    }
}

TEST_F(ExecutorTest, OccupiedTargetsFailBeforeAnythingChanges) {
    writeFile(dir / "a", "A");
    writeFile(dir / "b", "B");
    // The link's target does not exist, so a check that follows links would report the name as
    // free. The name is taken all the same, and the archive must not be written there.
    ASSERT_EQ(symlink("nowhere", (dir / "dangling.zip").c_str()), 0);
    const NewOp cases[] = {
        opOf(OpKind::move, dir / "a", dir / "b"),
        opOf(OpKind::copy, dir / "a", dir / "b"),
        opOf(OpKind::zip, dir / "a", dir / "b"),
        opOf(OpKind::zip, dir / "a", dir / "dangling.zip"),
    };
    for (const auto& op : cases) {
        try {
            executor.perform(op);
            // FAIL records the failure and returns from the test, so it does not land in the
            // handler below, and the remaining ops are not tried.
            FAIL() << raw(op.kind) << " replaced " << *op.dst;
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), FileError::fileWriteFileExists);
            EXPECT_EQ(Executor::friendly(e), "An item with this name is already there.");
        }
    }
    // Both files keep their content: the source was not consumed and the occupied target was not
    // overwritten.
    EXPECT_EQ(readFile(dir / "a"), "A");
    EXPECT_EQ(readFile(dir / "b"), "B");
    EXPECT_FALSE(anyTemporaryIn(dir.path()));
}

TEST_F(ExecutorTest, MissingSourceOfAMoveFailsButADanglingLinkMoves) {
    try {
        executor.perform(opOf(OpKind::move, dir / "gone", dir / "x"));
        FAIL();
    } catch (const SorvError& e) {
        // The error has to name the source that is gone, not the target that was asked for.
        EXPECT_EQ(e, SorvError::missingItem(dir / "gone"));
    }
    // A link pointing nowhere is still an item. The check for a missing source must look at the
    // link itself, or this move would be refused like the one above.
    ASSERT_EQ(symlink("nowhere", (dir / "link").c_str()), 0);
    executor.perform(opOf(OpKind::move, dir / "link", dir / "moved-link"));
    EXPECT_TRUE(ItemChecks::isSymlink(dir / "moved-link"));
}

TEST_F(ExecutorTest, HalfFailedCaseOnlyRenamePutsTheItemBack) {
    // Two names of one file look like one item under two spellings; the second rename then
    // fails and the item must come back under its old name.
    writeFile(dir / "report.pdf", "R");
    // A hard link gives both spellings the same device and inode, which is what a file system that
    // ignores case shows for a single item.
    ASSERT_EQ(link((dir / "report.pdf").c_str(), (dir / "Report.pdf").c_str()), 0);
    // The item goes from "report.pdf" to a temporary name, the step to "Report.pdf" fails because
    // that name really exists, and the item goes back. Without the last step the file would be
    // left under the temporary name.
    EXPECT_THROW(executor.perform(opOf(OpKind::move, dir / "report.pdf", dir / "Report.pdf")), FileError);
    EXPECT_EQ(readFile(dir / "report.pdf"), "R");
    EXPECT_FALSE(anyTemporaryIn(dir.path()));
}

TEST_F(ExecutorTest, MoveToAnotherDiskIsVerifiedDurableAndTrashesTheOriginal) {
    // With a single file system a plain rename would succeed, and the copying path under test
    // would never run.
    if (!onDifferentDevices(dir.path(), "/dev/shm")) GTEST_SKIP() << "/tmp and /dev/shm are one file system";
    TempDir shm("/dev/shm");
    // The prefix ".sorvane-partial-" alone takes 17 bytes, and 250 + 17 = 267 is over the 255
    // bytes that Linux file systems commonly allow for a name.
    const std::string longName =
        std::string(246, 'x') + ".pdf"; // 250 bytes: the partial name must be shortened
    writeFile(dir / "plain.txt", "plain");
    writeFile(dir / longName, "long");
    writeFile(dir / "tree/a.txt", "a");
    writeFile(dir / "tree/sub/b.txt", "bb");
    ASSERT_EQ(symlink("/nowhere", (dir / "dangling").c_str()), 0);
    // The four names stand for a plain file, a name near the length limit, a folder with a
    // subfolder, and a link without a target, since each of them has to survive the same steps.
    for (const std::string& name :
         {std::string("plain.txt"), longName, std::string("tree"), std::string("dangling")}) {
        const auto result = executor.perform(opOf(OpKind::move, dir / name, shm / name));
        ASSERT_TRUE(result.extra) << name;
        ASSERT_TRUE(result.extra->starts_with("cross:" + dir.path() + "/data/Trash/files/")) << *result.extra;
        // "cross:" is 6 characters long, so the rest is the path of the original in the Trash.
        // That path travels in extra, while dst stays empty because the item arrived exactly where
        // the op asked.
        const std::string trashed = result.extra->substr(6);
        EXPECT_TRUE(Trash::isInTrash(trashed)) << trashed;
        EXPECT_FALSE(exists(dir / name)) << name;
        EXPECT_TRUE(exists(shm / name)) << name;
        EXPECT_FALSE(result.dst);
    }
    EXPECT_EQ(readFile(shm / longName), "long");
    EXPECT_EQ(readFile(shm / "tree/sub/b.txt"), "bb");
    EXPECT_TRUE(ItemChecks::isSymlink(shm / "dangling"));
    EXPECT_FALSE(anyTemporaryIn(shm.path()));
}

TEST_F(ExecutorTest, SpecialFilesNeverCrossDisks) {
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    // Returning false makes the executor treat source and target as lying on different disks,
    // although both are in one temporary folder. This reaches the cross-disk path on any machine.
    executor.volumeOverride = [](const std::string&, const std::string&) { return false; };
    makeDirs(dir / "other");
    try {
        executor.perform(opOf(OpKind::move, dir / "pipe", dir / "other/pipe"));
        FAIL();
    } catch (const FileError& e) {
        EXPECT_NE(Executor::friendly(e).find("special file"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(exists(dir / "pipe"));
    // An empty target folder rules out a partial copy as well as a finished one, because a
    // temporary name would be listed here too.
    EXPECT_TRUE(namesIn(dir / "other").empty());
}

TEST_F(ExecutorTest, CopyThatDoesNotMatchLeavesTheOriginalAndNoPartial) {
    // A file whose size says 0 but which reads as text: its copy cannot match.
    executor.volumeOverride = [](const std::string&, const std::string&) { return false; };
    bool trashed = false;
    // The replacement only notes that it was called. The original may go to the Trash only after
    // the copy has been compared with it, so a failed comparison must never get this far.
    executor.trashItem = [&](const std::string&) -> std::optional<std::string> {
        trashed = true;
        return std::nullopt;
    };
    try {
        executor.perform(opOf(OpKind::move, "/proc/self/stat", dir / "stat"));
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(Executor::friendly(e),
                  "The copy on the other disk didn’t match the original, so the original was left in place.");
    }
    EXPECT_FALSE(trashed);
    // Both listings are accepted because the data folder may or may not have been made by now.
    // What counts is that neither "stat" nor a temporary name is among them.
    EXPECT_TRUE(namesIn(dir.path()) == (std::vector<std::string>{"data", "store"}) ||
                namesIn(dir.path()) == (std::vector<std::string>{"store"}));
}

// The copy is made before the original is trashed, so a refusal by the Trash comes when the item
// exists twice. The new copy has to go then, and the caller sees the error as a SorvError with the
// code noTrash.
TEST_F(ExecutorTest, OriginalThatCannotGoToTheTrashStaysAndTheCopyGoes) {
    writeFile(dir / "a.txt", "A");
    makeDirs(dir / "other");
    executor.volumeOverride = [](const std::string&, const std::string&) { return false; };
    executor.trashItem = [](const std::string& p) -> std::optional<std::string> {
        throw Trash::NoTrashError(p);
    };
    try {
        executor.perform(opOf(OpKind::move, dir / "a.txt", dir / "other/a.txt"));
        FAIL();
    } catch (const SorvError& e) {
        EXPECT_EQ(e.code(), SorvError::Code::noTrash);
    }
    EXPECT_EQ(readFile(dir / "a.txt"), "A");
    EXPECT_TRUE(namesIn(dir / "other").empty());
}

TEST_F(ExecutorTest, CrossDeviceRenameFallsBackToTheVerifiedCopy) {
    // The volume ids claim one disk; the kernel's EXDEV must still lead to a copy.
    if (!onDifferentDevices(dir.path(), "/dev/shm")) GTEST_SKIP() << "/tmp and /dev/shm are one file system";
    TempDir shm("/dev/shm");
    writeFile(dir / "a.txt", "A");
    // Returning true claims one shared disk, so a plain rename is tried first. The kernel refuses
    // to rename across file systems with EXDEV, and the result must then look like that of any
    // other move between disks.
    executor.volumeOverride = [](const std::string&, const std::string&) { return true; };
    const auto result = executor.perform(opOf(OpKind::move, dir / "a.txt", shm / "a.txt"));
    EXPECT_TRUE(result.extra && result.extra->starts_with("cross:"));
    EXPECT_EQ(readFile(shm / "a.txt"), "A");
}

TEST_F(ExecutorTest, ContentCheckHashesUpToTheLimitAndComparesSizesAbove) {
    // The two sizes lie on either side of the limit. At 512,000,000 bytes the contents are hashed
    // and the differing last byte gives false; at 512,000,001 only the sizes are compared, they
    // are equal, and the answer is true.
    for (const off_t size : {off_t{512'000'000}, off_t{512'000'001}}) {
        makeSparse(dir / "a", size, 'a');
        makeSparse(dir / "b", size, 'b');
        EXPECT_EQ(ItemChecks::sameContent(dir / "a", dir / "b"), size > 512'000'000) << size;
    }
    // Both folders hold 5 bytes in all, so they count as equal although the file names and the
    // contents differ.
    writeFile(dir / "f1/x", "12345");
    writeFile(dir / "f2/y", "54321");
    EXPECT_TRUE(ItemChecks::sameContent(dir / "f1", dir / "f2")) << "folders by total size";
    EXPECT_FALSE(ItemChecks::sameContent(dir / "missing", dir / "f2"));
    // None of the link targets exists, so there is no content to read. Two links to "t1" are
    // equal, and one to "t2" is not.
    ASSERT_EQ(symlink("t1", (dir / "l1").c_str()), 0);
    ASSERT_EQ(symlink("t1", (dir / "l2").c_str()), 0);
    ASSERT_EQ(symlink("t2", (dir / "l3").c_str()), 0);
    EXPECT_TRUE(ItemChecks::sameContent(dir / "l1", dir / "l2")) << "dangling links by their text";
    EXPECT_FALSE(ItemChecks::sameContent(dir / "l1", dir / "l3"));
}

TEST_F(ExecutorTest, SmallChecks) {
    writeFile(dir / "junk/.DS_Store");
    // The name really ends in a carriage return; without that character it would be an ordinary
    // file and the folder would not count as empty.
    writeFile(dir / "junk/Icon\r");
    writeFile(dir / "junk/.localized");
    writeFile(dir / "hidden/.other");
    makeDirs(dir / "empty");
    EXPECT_TRUE(Executor::isEffectivelyEmpty(dir / "junk"));
    EXPECT_TRUE(Executor::isEffectivelyEmpty(dir / "empty"));
    // A leading dot is not enough to be ignored: ".other" is not one of the known junk names, so
    // it counts as content. A missing folder is not empty either, which keeps it from being taken
    // for one that may be removed.
    EXPECT_FALSE(Executor::isEffectivelyEmpty(dir / "hidden"));
    EXPECT_FALSE(Executor::isEffectivelyEmpty(dir / "missing"));

    writeFile(dir / "file", "12");
    const auto f = ItemChecks::identity(dir / "file");
    const auto d = ItemChecks::identity(dir / "empty");
    // Both identities are dereferenced below, so the test has to stop here if either is absent.
    ASSERT_TRUE(f && d);
    EXPECT_EQ(f->size, 2);
    EXPECT_FALSE(d->size) << "a folder has an id and no size";
    EXPECT_NE(f->id, d->id);
    EXPECT_EQ(ItemChecks::typeOf(f->id), 'f');
    EXPECT_EQ(ItemChecks::typeOf(d->id), 'd');
    EXPECT_FALSE(ItemChecks::identity(dir / "missing"));

    const std::string longName = std::string(300, 'z');
    // 250 bytes plus the 17 of the prefix would pass the 255 that a name may have, so the original
    // name has to be cut.
    const std::string partial = path::lastComponent(Executor::partialPath(dir / std::string(250, 'n')));
    EXPECT_LE(partial.size(), 255u);
    EXPECT_TRUE(partial.starts_with(".sorvane-partial-"));
    // The letter takes two bytes in UTF-8, so the loop ends at 250 bytes, or 125 letters. A cut
    // made at a byte count could fall inside a letter, and the partial name would no longer be
    // valid text.
    std::string wide;
    while (wide.size() < 250)
        wide += "ü";
    EXPECT_TRUE(path::isValidUtf8(path::lastComponent(Executor::partialPath(dir / wide))));
}

// Holding the errors as exception_ptr lets one table mix unrelated types. Known file error codes
// get a fixed sentence, whether the error was built directly or came from an errno value. A
// SorvError, a FileError with its own text, a bare POSIX error and any other exception keep their
// own message.
TEST(ExecutorFriendlyTest, SentencesForErrors) {
    const struct {
        std::exception_ptr error;
        std::string sentence;
    } cases[] = {
        {std::make_exception_ptr(SorvError::missingItem("/a/b.txt")),
         SorvError::missingItem("/a/b.txt").what()},
        {std::make_exception_ptr(FileError(FileError::fileNoSuchFile, "/x", "/x", ENOENT)),
         "The item couldn’t be found. It may have been moved or deleted."},
        {std::make_exception_ptr(FileError(FileError::fileReadNoSuchFile, "/x", "/x", ENOENT)),
         "The item couldn’t be found. It may have been moved or deleted."},
        {std::make_exception_ptr(FileError(FileError::fileLocking, "/x", "/x", EWOULDBLOCK)),
         "The item is locked or in use."},
        {std::make_exception_ptr(FileError(FileError::fileReadNoPermission, "/x", "/x", EACCES)),
         "Sorvane File isn’t allowed to change this item. Check its permissions."},
        {std::make_exception_ptr(fileErrorFromErrno(EPERM, "/x", FileAccess::write)),
         "Sorvane File isn’t allowed to change this item. Check its permissions."},
        {std::make_exception_ptr(fileErrorFromErrno(EEXIST, "/x", FileAccess::write)),
         "An item with this name is already there."},
        {std::make_exception_ptr(fileErrorFromErrno(ENOSPC, "/x", FileAccess::write)),
         "There isn’t enough free space on the disk."},
        {std::make_exception_ptr(fileErrorFromErrno(EROFS, "/x", FileAccess::write)),
         "The disk is read-only."},
        {std::make_exception_ptr(
             FileError(FileError::fileWriteUnknown, "/x", "/x", std::nullopt, "Own words.")),
         "Own words."},
        {std::make_exception_ptr(FileError::posix(EXDEV)), FileError::posix(EXDEV).what()},
        {std::make_exception_ptr(std::runtime_error("Anything else.")), "Anything else."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Executor::friendly(c.error), c.sentence);
}

// The run checks that a folder holds nothing but desktop junk before it removes it, and
// an item can arrive in between: the folder then comes back out of the Trash with it.
TEST_F(ExecutorTest, EmptyFolderRemovalPutsBackAFolderThatGainedAnItem) {
    // The file is one of the junk names that isEffectivelyEmpty ignores, so this folder still
    // counts as empty and goes to the Trash whole.
    writeFile(dir / "Empty/.DS_Store");
    writeFile(dir / "Gained/.DS_Store");
    writeFile(dir / "Gained/arrived.pdf", "just downloaded");

    const auto removed = executor.perform(opOf(OpKind::trashEmpty, dir / "Empty"));
    EXPECT_EQ(removed.dst, Paths::canonical(inTrash("Empty")));
    EXPECT_FALSE(exists(dir / "Empty"));

    // The op starts with the extra file already inside, which stands for one that arrived after
    // the run's own check. It is perform itself that has to notice it.
    try {
        (void)executor.perform(opOf(OpKind::trashEmpty, dir / "Gained"));
        FAIL() << "a folder holding a new item was removed";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(),
                     "Something arrived in the folder while it was being removed, so it was left in place.");
    }
    EXPECT_EQ(readFile(dir / "Gained/arrived.pdf"), "just downloaded");
    // An entry in the Trash has two halves, the item under "files" and its record under "info".
    // Putting the folder back must clear both, or the record would describe an item that is no
    // longer there.
    EXPECT_FALSE(exists(inTrash("Gained")));
    EXPECT_FALSE(exists(dir / "data/Trash/info/Gained.trashinfo"));
}
