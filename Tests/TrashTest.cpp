/*
 * Exercises Trash on real file systems: items are written and trashed, then the item and its
 * .trashinfo record are looked up on disk. The fixture points HOME and XDG_DATA_HOME into a
 * temporary folder, so the home Trash is data/Trash there. Tests that need a second disk use
 * /dev/shm or a tmpfs from ScratchMount, and skip that part when it cannot be had. The path
 * trashItem returns links the steps: infoOf derives the record's place from it, and forget takes
 * it to drop that record.
 */
#include "platform/Trash.h"
#include "TestSupport.h"
#include "values/PathText.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Maps /t/Trash/files/a.txt to /t/Trash/info/a.txt.trashinfo: files and info are siblings, and the
// suffix follows the whole name, extension included.
std::string infoOf(const std::string& trashed) {
    const std::string files = path::deletingLastComponent(trashed);
    return path::deletingLastComponent(files) + "/info/" + path::lastComponent(trashed) + ".trashinfo";
}

// A private tmpfs for the cases that need a file system of their own (root only).
class ScratchMount {
  public:
    ScratchMount() {
        // Mounting can be refused even to root, for example in a container. A test must ask
        // mounted() first; without the mount, path() is just a plain temporary folder.
        if (geteuid() == 0 && ::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, "size=4m") == 0)
            m_mounted = true;
    }
    ~ScratchMount() {
        // This body runs before m_dir is destroyed, so the tmpfs is detached from the folder by
        // then, even if a file there is still open.
        if (m_mounted) ::umount2(m_dir.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_dir.path(); }
    std::string operator/(const std::string& rel) const { return m_dir / rel; }
    bool makeReadOnly() {
        // MS_REMOUNT changes the existing mount in place, so files written before this call stay
        // readable.
        return ::mount("tmpfs", m_dir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
    }

  private:
    TempDir m_dir;
    bool m_mounted = false;
};

} // namespace

class TrashTest : public ::testing::Test {
  protected:
    TempDir dir;
    ScopedEnv data{"XDG_DATA_HOME", dir / "data"};
    ScopedEnv home{"HOME", dir.path()};
};

TEST_F(TrashTest, HomeTrashGetsTheInfoFileAndTheItemAndGivesItsPath) {
    writeFile(dir / "My report é.txt", "R");
    const std::string trashed = Trash::trashItem(dir / "My report é.txt");
    EXPECT_EQ(trashed, dir / "data/Trash/files/My report é.txt");
    EXPECT_FALSE(exists(dir / "My report é.txt"));
    EXPECT_EQ(readFile(trashed), "R");
    const std::string info = readFile(infoOf(trashed));
    // The path is percent-encoded byte by byte: the space becomes %20 and é, two bytes in UTF-8,
    // becomes %C3%A9, while slashes stay.
    EXPECT_TRUE(
        info.starts_with("[Trash Info]\nPath=" + dir.path() + "/My%20report%20%C3%A9.txt\nDeletionDate="))
        << info;
    // 13 is the length of "DeletionDate=", 19 that of the timestamp and 1 the newline, so equality
    // also proves nothing follows the date.
    EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << "YYYY-MM-DDThh:mm:ss and a newline";
    struct stat st {};
    ASSERT_EQ(stat((dir / "data/Trash").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, SameNameTwiceGetsANewNameAndNothingIsReplaced) {
    writeFile(dir / "a/x.txt", "1");
    writeFile(dir / "b/x.txt", "2");
    writeFile(dir / "c/x", "3");
    writeFile(dir / "d/x", "4");
    const std::string first = Trash::trashItem(dir / "a/x.txt");
    const std::string second = Trash::trashItem(dir / "b/x.txt");
    (void)Trash::trashItem(dir / "c/x");
    const std::string fourth = Trash::trashItem(dir / "d/x");
    // The number goes before the extension, or at the end of a name without one. x.txt and x do
    // not clash, so each series starts at 2.
    EXPECT_EQ(path::lastComponent(second), "x 2.txt");
    EXPECT_EQ(path::lastComponent(fourth), "x 2");
    EXPECT_EQ(readFile(first), "1");
    EXPECT_EQ(readFile(second), "2");
    EXPECT_TRUE(exists(infoOf(second)));
}

TEST_F(TrashTest, NameNearTheLimitStillLeavesRoomForTheInfoFile) {
    // The 10 bytes of ".trashinfo" would make 260, over the 255-byte limit, so the name in the
    // Trash must shrink to at most 245 bytes.
    const std::string name = std::string(246, 'n') + ".pdf"; // 250 bytes
    writeFile(dir / name, "L");
    const std::string trashed = Trash::trashItem(dir / name);
    const std::string inTrash = path::lastComponent(trashed);
    EXPECT_LE(inTrash.size() + 10, 255u);
    EXPECT_TRUE(inTrash.ends_with(".pdf"));
    EXPECT_EQ(readFile(trashed), "L");
    EXPECT_TRUE(exists(infoOf(trashed)));
    // A multi-byte name is cut between characters, never inside one.
    std::string wide;
    // é takes two bytes, so the loop stops at 248. The limit of 245 is odd and falls inside a
    // character; the longest whole-character cut is 244 bytes.
    while (wide.size() < 248)
        wide += "é";
    writeFile(dir / wide, "W");
    const std::string cut = path::lastComponent(Trash::trashItem(dir / wide));
    EXPECT_TRUE(path::isValidUtf8(cut));
    EXPECT_LE(cut.size(), 245u);
}

TEST_F(TrashTest, LinksAreTrashedAsLinks) {
    writeFile(dir / "target", "T");
    ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("gone", (dir / "dangling").c_str()), 0);
    const std::string a = Trash::trashItem(dir / "link");
    const std::string b = Trash::trashItem(dir / "dangling");
    struct stat st {};
    // lstat looks at the link itself. stat would follow it and fail, since neither relative target
    // exists beside the links in the Trash.
    ASSERT_EQ(lstat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(b.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(dir / "target"), "T");
}

TEST_F(TrashTest, MissingItemFailsWithoutAnInfoFile) {
    EXPECT_THROW((void)Trash::trashItem(dir / "nope"), FileError);
    EXPECT_FALSE(exists(dir / "data/Trash/info/nope.trashinfo"));
}

TEST_F(TrashTest, ForgetRemovesOnlyTheInfoFileOfATrashedPath) {
    writeFile(dir / "x", "X");
    const std::string trashed = Trash::trashItem(dir / "x");
    // The rename leaves the record behind, so forget has to find it from the old path alone, with
    // no item there any more.
    ASSERT_EQ(std::rename(trashed.c_str(), (dir / "x").c_str()), 0); // taken out again
    Trash::forget(trashed);
    EXPECT_FALSE(exists(infoOf(trashed)));
    // Outside a Trash nothing is removed, whatever the layout looks like.
    writeFile(dir / "files/y", "Y");
    writeFile(dir / "info/y.trashinfo", "keep");
    Trash::forget(dir / "files/y");
    EXPECT_TRUE(exists(dir / "info/y.trashinfo"));
}

TEST_F(TrashTest, IsInTrashKnowsEveryTrashForm) {
    // The test creates none of these items, so the answers cannot depend on their existence. Only
    // paths below the folder of items count, which is why files itself and info are false. The
    // suffix after .Trash- must be a number, and the component must begin with .Trash, which
    // a.Trash-1 does not.
    const struct {
        std::string path;
        bool inTrash;
    } cases[] = {
        {dir / "data/Trash/files/a.txt", true},
        {dir / "data/Trash/files/folder/inner.txt", true},
        {dir / "data/Trash/info/a.txt.trashinfo", false},
        {dir / "data/Trash/files", false},
        {"/home/someone/.local/share/Trash/files/a", true},
        {"/media/usb/.Trash-1000/files/a", true},
        {"/media/usb/.Trash-1000/info/a.trashinfo", false},
        {"/media/usb/.Trash-/files/a", false},
        {"/media/usb/.Trash-abc/files/a", false},
        {"/media/usb/.Trash/1000/files/a", true},
        {"/Users/u/.Trash/a", true},
        {dir / "Trash/files/a", false},
        {dir / "Downloads/a.Trash-1/files/b", false},
        {dir / "Downloads/report.pdf", false},
        // Spelled with empty, "." and ".." parts: judged as the path they name.
        {dir / "data/Trash//files/./a.txt", true},
        {dir / "data/Trash/files/../info/a.txt.trashinfo", false},
        {dir / "data/Trash/files/folder/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trash::isInTrash(c.path), c.inTrash) << c.path;

    // The home Trash follows its variable as it changes between questions.
    ScopedEnv moved{"XDG_DATA_HOME", dir / "elsewhere"};
    EXPECT_FALSE(Trash::isInTrash(dir / "data/Trash/files/a.txt"));
    EXPECT_TRUE(Trash::isInTrash(dir / "elsewhere/Trash/files/a.txt"));

    // A home Trash reached through a link is the home Trash by either spelling.
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "real/Trash").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "linked").c_str()), 0);
    ScopedEnv linked{"XDG_DATA_HOME", dir / "linked"};
    for (int asked = 0; asked < 2; ++asked) { // the second time from what was kept
        EXPECT_TRUE(Trash::isInTrash(dir / "linked/Trash/files/a.txt"));
        EXPECT_TRUE(Trash::isInTrash(dir / "real/Trash/files/a.txt"));
        EXPECT_FALSE(Trash::isInTrash(dir / "real/Trash/info/a.txt.trashinfo"));
        // A bare text prefix would accept filesx; the match has to end at a whole path component.
        EXPECT_FALSE(Trash::isInTrash(dir / "real/Trash/filesx/a.txt"));
    }
}

TEST_F(TrashTest, OtherDiskUsesItsOwnTrashNeverTheHomeOne) {
    if (!onDifferentDevices(dir.path(), "/dev/shm")) GTEST_SKIP() << "/dev/shm is on the home file system";
    TempDir shm("/dev/shm");
    writeFile(shm / "far.txt", "F");
    const std::string trashed = Trash::trashItem(shm / "far.txt");
    const std::string expected = "/dev/shm/.Trash-" + std::to_string(getuid()) + "/files/";
    EXPECT_TRUE(trashed.starts_with(expected)) << trashed;
    EXPECT_EQ(readFile(trashed), "F");
    const std::string info = readFile(infoOf(trashed));
    // The first 9 characters, "/dev/shm/", are cut off: an item at /dev/shm/t/far.txt is recorded
    // as Path=t/far.txt, which still holds if the disk is mounted elsewhere.
    EXPECT_NE(info.find("\nPath=" + shm.path().substr(std::string("/dev/shm/").size()) + "/far.txt\n"),
              std::string::npos)
        << "relative to the disk's top folder: " << info;
    EXPECT_TRUE(Trash::isInTrash(trashed));
    EXPECT_FALSE(exists(dir / "data/Trash/files/far.txt"));
    // This Trash lies outside both temporary folders, so the test removes its record and item
    // itself.
    Trash::forget(trashed);
    removeTree(trashed);
}

TEST_F(TrashTest, SharedTrashFolderIsUsedOnlyWhenSafe) {
    // The disk's shared ".Trash" is used only when it is a real folder with the sticky
    // bit; otherwise the user's own ".Trash-uid" is.
    const std::string uid = std::to_string(getuid());
    const struct {
        const char* setup;
        std::string expectedFolder;
    } cases[] = {
        {"sticky", ".Trash/" + uid + "/files/"},
        {"plain", ".Trash-" + uid + "/files/"},
        {"link", ".Trash-" + uid + "/files/"},
        {"none", ".Trash-" + uid + "/files/"},
    };
    for (const auto& c : cases) {
        // A new mount for each case keeps the .Trash of one setup out of the next.
        ScratchMount disk;
        if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a scratch file system";
        const std::string setup = c.setup;
        if (setup == "sticky" || setup == "plain") {
            makeDirs(disk / ".Trash");
            // chmod sets the exact bits, whatever the umask took away at creation. 01777 is 0777
            // plus the sticky bit, so the two setups differ in that bit alone.
            chmod((disk / ".Trash").c_str(), setup == "sticky" ? 01777 : 0777);
        } else if (setup == "link") {
            makeDirs(disk / "elsewhere");
            // The link's target gets the sticky bit too, so being a link is the only thing that
            // rules it out.
            chmod((disk / "elsewhere").c_str(), 01777);
            ASSERT_EQ(symlink("elsewhere", (disk / ".Trash").c_str()), 0);
        }
        writeFile(disk / "item", "I");
        const std::string trashed = Trash::trashItem(disk / "item");
        EXPECT_EQ(trashed, disk / (c.expectedFolder + "item")) << setup;
        EXPECT_FALSE(exists(disk / ("elsewhere/" + uid))) << setup;
    }
}

TEST_F(TrashTest, DiskWithoutUsableTrashRefusesAndLeavesTheItem) {
    ScratchMount disk;
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a scratch file system";
    writeFile(disk / "item", "I");
    ASSERT_TRUE(disk.makeReadOnly());
    try {
        (void)Trash::trashItem(disk / "item");
        FAIL() << "trashed on a read-only disk";
    } catch (const Trash::NoTrashError& e) {
        EXPECT_STREQ(e.what(), "There is no Trash on this disk, so the item was left where it was.");
    }
    EXPECT_EQ(readFile(disk / "item"), "I");
    EXPECT_FALSE(exists(dir / "data/Trash/files/item")) << "never copied into the home Trash";
}

// An item whose place in the Trash was never recorded is found again by the path its
// info file names: the newest one trashed in the time given, never an info file whose
// item has gone, on the home Trash and on another disk's own Trash alike.
TEST_F(TrashTest, FindTrashedGivesTheNewestItemFromThatPathInTheTimeGiven) {
    struct Disk {
        std::string root;
        bool available;
    };
    ScratchMount scratch;
    const Disk disks[] = {{dir / "home", true}, {scratch.path(), scratch.mounted()}};
    for (const auto& disk : disks) {
        if (!disk.available) continue;
        SCOPED_TRACE(disk.root);
        const std::string item = disk.root + "/Downloads/report.pdf";
        const DateTime before = DateTime::now();
        writeFile(item, "first");
        const std::string first = Trash::trashItem(item);
        // Both are trashed within the same second: the newer info file tells them apart
        // (made plainly older here, as file times may share one clock tick).
        const timespec older[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
        // UTIME_OMIT leaves the access time alone. The deletion date written inside the file is
        // untouched, so first still falls in the time given and loses only on the age of its
        // record.
        ASSERT_EQ(utimensat(AT_FDCWD, infoOf(first).c_str(), older, 0), 0);
        writeFile(item, "second");
        const std::string second = Trash::trashItem(item);
        writeFile(item, "third");
        const std::string third = Trash::trashItem(item);
        // third has the newest record, so a search that trusted records without looking for their
        // items would return it instead of second.
        removeTree(third); // emptied from the Trash; its info file stays behind
        writeFile(disk.root + "/Downloads/other.pdf", "other");
        (void)Trash::trashItem(disk.root + "/Downloads/other.pdf");
        const DateTime after = DateTime::now();

        EXPECT_EQ(Trash::findTrashed(item, before, after), second);
        EXPECT_EQ(readFile(first), "first");
        // Deletion dates carry whole seconds, so the five-second gap keeps rounding from letting
        // an item into this window.
        EXPECT_EQ(Trash::findTrashed(item, after.adding(5), after.adding(60)), std::nullopt)
            << "trashed before that";
        EXPECT_EQ(Trash::findTrashed(disk.root + "/Downloads/never.pdf", before, after), std::nullopt);
    }
}
