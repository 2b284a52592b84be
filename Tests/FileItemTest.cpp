/*
 * Reads items from disk into FileItem records and checks each fact they carry: kind, size, dates,
 * tags, download sources and flags. The fixture gives each test its own folder and skips the test
 * where user attributes cannot be stored, because tags, sources and the added date live in them.
 * Tests set attributes directly and read them back through FileItem, WhereFrom or FileDates, so
 * writing and reading are checked apart. Tests without the fixture build records by hand and need
 * no disk.
 */
#include "model/FileItem.h"
#include "TestSupport.h"
#include "model/Rule.h"
#include "platform/FileDates.h"
#include "platform/ItemChecks.h"
#include "platform/WhereFrom.h"
#include "platform/Xattr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Tries a real attribute on a throwaway file, since support depends on the file system below the
// folder. The probe is removed so that it does not turn up in later listings.
bool userXattrsWork(const std::string& dir) {
    const std::string probe = dir + "/.xattr-probe";
    writeFile(probe, "x");
    const bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

// A failed ASSERT returns from this helper only, so the calling test carries on with the attribute
// missing and its own checks are likely to fail as well.
void setAttr(const std::string& path, const std::string& name, const std::string& value) {
    ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name;
}

} // namespace

class FileItemTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Skipping in SetUp also keeps the test body from running. The folder is a member and already
    // exists at this point.
    void SetUp() override {
        if (!userXattrsWork(dir.path())) GTEST_SKIP() << "no user xattrs on " << dir.path();
    }
};

TEST_F(FileItemTest, ReadsPlainFileFacts) {
    const std::string p = dir / "IMG.JPG";
    writeFile(p, "0123456789");
    auto item = FileItem::read(p);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->url, p);
    EXPECT_EQ(item->name, "IMG.JPG");
    // The extension is lower-cased for comparison, while the name keeps the spelling it has on
    // disk.
    EXPECT_EQ(item->ext, "jpg");
    EXPECT_EQ(item->kind, FileKind::image);
    EXPECT_EQ(item->size, 10);
    EXPECT_FALSE(item->isDirectory);
    EXPECT_FALSE(item->isPackage);
    EXPECT_FALSE(item->isSymlink);
    EXPECT_TRUE(item->dateAdded && item->dateModified && item->dateOpened);
    EXPECT_TRUE(item->tags.empty());
    EXPECT_TRUE(item->whereFrom.empty());
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The volume id is the device number in decimal, so items on one file system share it.
    EXPECT_EQ(item->volumeID, std::to_string(st.st_dev));
    EXPECT_FALSE(item->isHidden);
    EXPECT_FALSE(item->isCloudPlaceholder);
    EXPECT_EQ(item->id(), p);
}

TEST_F(FileItemTest, MissingItemIsAbsent) {
    EXPECT_FALSE(FileItem::read(dir / "nothing-here"));
}

TEST_F(FileItemTest, KindsOfFoldersPackagesAndLinks) {
    makeDirs(dir / "Photos.zip");
    makeDirs(dir / "Report.pages");
    makeDirs(dir / "Thing.weird");
    makeDirs(dir / "Tool.app");
    writeFile(dir / "target.txt", "t");
    ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir / "Photos.zip").c_str(), (dir / "folder-link").c_str()), 0);

    // A folder is never classed by an ordinary file extension: "Photos.zip" stays a folder. Known
    // package extensions do change the kind, though isDirectory stays true. A link is an alias and
    // not a directory, even when it points at a folder.
    struct Case {
        const char* name;
        FileKind kind;
        bool dir, package, link;
    } cases[] = {
        {"Photos.zip", FileKind::folder, true, false, false},
        {"Report.pages", FileKind::document, true, true, false},
        {"Thing.weird", FileKind::folder, true, false, false},
        {"Tool.app", FileKind::application, true, true, false},
        {"link.txt", FileKind::alias, false, false, true},
        {"folder-link", FileKind::alias, false, false, true},
    };
    for (const auto& c : cases) {
        auto item = FileItem::read(dir / c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->kind, c.kind) << c.name;
        EXPECT_EQ(item->isDirectory, c.dir) << c.name;
        EXPECT_EQ(item->isPackage, c.package) << c.name;
        EXPECT_EQ(item->isSymlink, c.link) << c.name;
        if (c.dir) {
            EXPECT_EQ(item->size, 0) << c.name << ": folders report no size";
        }
    }
}

TEST_F(FileItemTest, DeepSizeSumsFolderContents) {
    writeFile(dir / "box/a.bin", std::string(10, 'a'));
    writeFile(dir / "box/sub/b.bin", std::string(5, 'b'));
    // The second argument asks for the contents to be added up: 10 bytes plus 5 from the subfolder
    // give 15. Without it a folder reports 0.
    EXPECT_EQ(FileItem::read(dir / "box", true)->size, 15);
    EXPECT_EQ(FileItem::read(dir / "box", false)->size, 0);
    EXPECT_EQ(ItemChecks::folderSize(dir / "box"), 15);
    makeDirs(dir / "empty");
    EXPECT_EQ(ItemChecks::folderSize(dir / "empty"), 0);
    // A missing folder gives the same 0 as an empty one, so the size alone cannot tell a caller
    // whether the folder exists.
    EXPECT_EQ(ItemChecks::folderSize(dir / "missing"), 0);
}

TEST_F(FileItemTest, FolderSizeDoesNotFollowLinks) {
    writeFile(dir / "big/data.bin", std::string(1000, 'x'));
    writeFile(dir / "box/a.bin", std::string(3, 'a'));
    ASSERT_EQ(symlink((dir / "big").c_str(), (dir / "box/to-big").c_str()), 0);
    // A link's own size is the length of the path it holds. The total is therefore 3 plus that
    // length, and the 1000 bytes behind the link stay out.
    const auto linkSize = static_cast<std::int64_t>((dir / "big").size());
    EXPECT_EQ(ItemChecks::folderSize(dir / "box"), 3 + linkSize);
}

TEST_F(FileItemTest, TagsAreReadTrimmedWithEmptyPiecesDropped) {
    const std::string p = dir / "a.txt";
    writeFile(p, "x");
    // Splitting at the commas gives " Red", an empty piece, "Work ", " Röt" and another empty
    // piece. Trimming and dropping the empty ones leaves three tags in their original order.
    setAttr(p, "user.xdg.tags", " Red,,Work , Röt,");
    EXPECT_EQ(FileItem::read(p)->tags, (std::vector<std::string>{"Red", "Work", "Röt"}));
}

TEST_F(FileItemTest, AttributesAreFoundByTheirWholeNameInALongListAndReadWhateverTheirSize) {
    // The names are listed once and matched whole; a list or a value longer than the first
    // buffer is read all the same.
    const std::string p = dir / "many.txt";
    writeFile(p, "x");
    for (int i = 10; i < 35; ++i) // 25 names of 44 bytes, over a kilobyte in all
        setAttr(p, "user.filler." + std::to_string(i) + std::string(30, 'n'), "v");
    // This name is the beginning of "user.xdg.tags". A lookup that matched only part of a name
    // could take it for the tags, or find it inside the long list.
    setAttr(p, "user.xdg.tag", "Prefix only");
    setAttr(p, "user.xdg.origin.url", "https://example.org/" + std::string(600, 'p'));
    const auto item = FileItem::read(p);
    EXPECT_TRUE(item->tags.empty());
    ASSERT_EQ(item->whereFrom.size(), 1u);
    // The address is 20 characters plus 600, so 620 shows that the value was not cut short.
    EXPECT_EQ(item->whereFrom[0].size(), 620u);
    setAttr(p, "user.xdg.tags", "Red");
    EXPECT_EQ(FileItem::read(p)->tags, (std::vector<std::string>{"Red"}));
}

TEST_F(FileItemTest, DownloadSourcesInOriginThenReferrerOrder) {
    const std::string p = dir / "setup.deb";
    writeFile(p, "x");
    // The referrer is written first, so the expected order cannot simply come from the order in
    // which the attributes were added.
    setAttr(p, "user.xdg.referrer.url", "https://example.org/page");
    setAttr(p, "user.xdg.origin.url", "https://dl.example.org/setup.deb");
    EXPECT_EQ(FileItem::read(p)->whereFrom,
              (std::vector<std::string>{"https://dl.example.org/setup.deb", "https://example.org/page"}));

    const std::string q = dir / "b.bin";
    writeFile(q, "x");
    // With no origin recorded, the referrer moves up to the first place and no empty entry is left
    // for the missing one.
    setAttr(q, "user.xdg.referrer.url", "https://only.example/");
    EXPECT_EQ(WhereFrom::read(q), (std::vector<std::string>{"https://only.example/"}));
}

TEST_F(FileItemTest, DownloadSourceOutsideTheBoundsOrNotTextIsIgnored) {
    const std::string p = dir / "a.bin";
    writeFile(p, "x");
    // An empty value, and bytes that are not UTF-8, carry no source.
    ASSERT_EQ(setxattr(p.c_str(), "user.xdg.origin.url", "", 0, 0), 0);
    // The bytes 0xff and 0xfe cannot occur in UTF-8, so the whole value is dropped, not just its
    // bad end.
    setAttr(p, "user.xdg.referrer.url", std::string("https://bad.example/\xff\xfe"));
    EXPECT_TRUE(WhereFrom::read(p).empty());
    // A value of 1,000,000 bytes is over the bound (ext4 keeps at most a block per value,
    // so a large one may not be storable at all; either way nothing is read).
    const std::string big(1000000, 'a');
    // The result is left unchecked because the file system may refuse a value of this size. The
    // empty value set earlier then stays in place, and the expectation below holds either way.
    setxattr(p.c_str(), "user.xdg.origin.url", big.data(), big.size(), 0);
    EXPECT_TRUE(WhereFrom::read(p).empty());
}

TEST_F(FileItemTest, HiddenAndCloudPlaceholderFlags) {
    // The two flags are independent: a leading dot makes an item hidden, and the ending of the
    // name marks a placeholder. ".Report.pdf.icloud" has both.
    struct Case {
        const char* name;
        bool hidden, placeholder;
    } cases[] = {
        {".notes", true, false},
        {"notes", false, false},
        {"Report.pdf.icloud", false, true},
        {".Report.pdf.icloud", true, true},
        {"film.mkv.nextcloud", false, true},
        {"film.mkv.owncloud", false, true},
        {"film.mkv", false, false},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, "x");
        auto item = FileItem::read(dir / c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->isHidden, c.hidden) << c.name;
        EXPECT_EQ(item->isCloudPlaceholder, c.placeholder) << c.name;
    }
}

TEST_F(FileItemTest, ScreenshotsByNameOrAttributeOnlyForImagesAndMovies) {
    // The names are compared without regard to case, kind of apostrophe, or whether é is one
    // character or a letter with a combining accent. Neither a name nor the attribute turns other
    // kinds into screenshots: "screenshot.pdf" stays a PDF and the marked "notes.txt" stays text.
    struct Case {
        std::string name;
        bool markAttribute;
        FileKind kind;
    } cases[] = {
        {"Screenshot from 2024-05-01.png", false, FileKind::screenshot},
        {"Screenshot_20240501.png", false, FileKind::screenshot},
        {"SCREEN RECORDING 1.mov", false, FileKind::screenshot},
        {"Capture d\u2019\u00e9cran 1.png", false, FileKind::screenshot},
        {"capture d'\u00c9cran 2.png", false, FileKind::screenshot},
        {"Capture d'e\u0301cran 3.png", false, FileKind::screenshot}, // decomposed é
        {"\u0421\u043d\u0438\u043c\u043e\u043a \u044d\u043a\u0440\u0430\u043d\u0430.jpg", false,
         FileKind::screenshot},
        {"screenshot.pdf", false, FileKind::pdf},
        {"holiday.png", false, FileKind::image},
        {"holiday2.png", true, FileKind::screenshot},
        {"notes.txt", true, FileKind::text},
    };
    for (const auto& c : cases) {
        const std::string p = dir / c.name;
        writeFile(p, "x");
        // The mark makes a screenshot of an image whose name says nothing, as with "holiday2.png".
        if (c.markAttribute) setAttr(p, "user.sorvane.screencapture", "1");
        auto item = FileItem::read(p);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->kind, c.kind) << c.name;
    }
}

TEST_F(FileItemTest, NamesThatAreNotUtf8AreKeptAndReported) {
    // The byte 0xff is legal in a Linux file name but never in UTF-8. The name has to stay byte
    // for byte the same, since a repaired one would no longer find the file.
    const std::string raw = "bad\xff name.txt";
    const std::string p = dir / raw;
    writeFile(p, "x");
    auto item = FileItem::read(p);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, raw); // never repaired
    EXPECT_FALSE(item->hasTextSafeNames());

    const std::string good = dir / "good.txt";
    writeFile(good, "x");
    EXPECT_TRUE(FileItem::read(good)->hasTextSafeNames());
    // The byte 0xc3 opens a two-byte character, and "(" cannot be its second byte. The name is
    // fine here, so the answer shows that tags are checked as well.
    setAttr(good, "user.xdg.tags", std::string("ok,\xc3("));
    EXPECT_FALSE(FileItem::read(good)->hasTextSafeNames());
}

TEST_F(FileItemTest, ReadAllKeepsInputOrderAcrossChunks) {
    std::vector<std::string> urls;
    // Each file is as many bytes long as its index, so a result in the wrong slot shows up by its
    // size as well as by its path. 257 items make one full chunk of 256 and one item more.
    for (int i = 0; i < 257; ++i) {
        const std::string p = dir / ("f" + std::to_string(i) + ".txt");
        writeFile(p, std::string(static_cast<size_t>(i), 'x'));
        urls.push_back(p);
    }
    urls[100] = dir / "gone-100"; // unreadable slots stay absent
    urls[256] = dir / "gone-256"; // the lone item of the second chunk
    auto items = FileItem::readAll(urls);
    ASSERT_EQ(items.size(), 257u);
    for (int i = 0; i < 257; ++i) {
        // The result has a slot for every input. Dropping the absent ones would shift the items
        // behind them and break the match by index.
        if (i == 100 || i == 256) {
            EXPECT_FALSE(items[i]) << i;
            continue;
        }
        ASSERT_TRUE(items[i]) << i;
        EXPECT_EQ(items[i]->url, urls[i]);
        EXPECT_EQ(items[i]->size, i);
    }
    // No input gives an empty result, not an error.
    EXPECT_TRUE(FileItem::readAll({}).empty());
}

TEST_F(FileItemTest, NewestModificationLooksAtTenThousandEntriesAtMost) {
    const std::string box = dir / "box";
    makeDirs(box);
    // 9,999 files and "newest" make exactly 10,000 entries, the largest number that is still
    // looked through.
    for (int i = 0; i < 9999; ++i)
        writeFile(box + "/" + std::to_string(i), "");
    const std::string newest = box + "/newest";
    writeFile(newest, "");
    // UTIME_OMIT leaves the access time as it is. The modification time is put well ahead of the
    // files just written, so this entry alone decides the answer.
    timespec times[2] = {{0, UTIME_OMIT}, {1900000000, 0}}; // 2030
    ASSERT_EQ(utimensat(AT_FDCWD, newest.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    // The value passed as the present is later than every other date used here, so a result equal
    // to it can only come from the rule for too many entries.
    const DateTime now = DateTime::fromUnix(1950000000);
    const auto own = DateTime::fromUnix(1000000000);

    // Exactly 10,000 entries: their newest date (or the folder's own when later).
    EXPECT_EQ(FileItem::newestModification(box, own, now), DateTime::fromUnix(1900000000));
    EXPECT_EQ(FileItem::newestModification(box, DateTime::fromUnix(1920000000), now),
              DateTime::fromUnix(1920000000));
    // One more: counted as modified just now.
    writeFile(box + "/one-more", "");
    EXPECT_EQ(FileItem::newestModification(box, own, now), now);
    // Nothing to walk: the folder's own date.
    EXPECT_EQ(FileItem::newestModification(dir / "missing", own, now), own);
    // With no folder to walk and no date of its own, nothing is known, and the current time is not
    // put in its place.
    EXPECT_EQ(FileItem::newestModification(dir / "missing", std::nullopt, now), std::nullopt);
}

TEST_F(FileItemTest, SetAddedIsReadBackWhileTheItemStaysInItsFolder) {
    const std::string p = dir / "a.txt";
    writeFile(p, "x");
    // A quarter of a second shows that the fraction is stored too, not only whole seconds.
    const DateTime when = DateTime::fromUnix(1600000000.25);
    ASSERT_TRUE(FileDates::setAdded(p, when));
    auto item = FileItem::read(p);
    ASSERT_TRUE(item->dateAdded);
    EXPECT_NEAR(item->dateAdded->unix(), 1600000000.25, 1e-6);

    // Moved to another folder, the recorded date no longer counts.
    makeDirs(dir / "other");
    // A rename carries extended attributes along with the file, so the old record is still
    // attached. It has to be recognised as belonging to another folder.
    ASSERT_EQ(rename(p.c_str(), (dir / "other/a.txt").c_str()), 0);
    auto moved = FileItem::read(dir / "other/a.txt");
    ASSERT_TRUE(moved->dateAdded);
    // The recorded date was 1,600,000,000. A value above 1,700,000,000 can only come from the
    // file's real, recent times.
    EXPECT_GT(moved->dateAdded->unix(), 1700000000.0);
}

TEST_F(FileItemTest, SetAddedSplitsSecondsDownwards) {
    const std::string p = dir / "a.txt";
    writeFile(p, "x");
    // The nanoseconds are counted upwards from the whole second below, so -1.5 is stored as -2
    // seconds and 500,000,000 nanoseconds. Rounding towards zero would give -1 and need a negative
    // fraction.
    ASSERT_TRUE(FileDates::setAdded(p, DateTime::fromUnix(-1.5)));
    auto raw = Xattr::get(p, FileDates::kAddedAttribute);
    ASSERT_TRUE(raw);
    // Finding the second space keeps the first two fields, seconds and nanoseconds, and leaves out
    // whatever follows them.
    EXPECT_EQ(raw->substr(0, raw->find(' ', raw->find(' ') + 1)), "-2 500000000");
    EXPECT_NEAR(FileItem::read(p)->dateAdded->unix(), -1.5, 1e-9);
}

TEST_F(FileItemTest, SetAddedRefusesLinksAndUnrepresentableDates) {
    const std::string p = dir / "a.txt";
    writeFile(p, "x");
    ASSERT_EQ(symlink(p.c_str(), (dir / "link").c_str()), 0);
    EXPECT_FALSE(FileDates::setAdded(dir / "link", DateTime::fromUnix(5)));
    EXPECT_FALSE(Xattr::get(p, FileDates::kAddedAttribute)) << "the link's target must stay untouched";
    // Dates that are not finite, or whose seconds do not fit into 64 bits, are refused: 1e19 is
    // above the largest signed value, about 9.22e18. The check after them shows that a refused
    // date writes nothing at all.
    EXPECT_FALSE(FileDates::setAdded(p, DateTime{NAN}));
    EXPECT_FALSE(FileDates::setAdded(p, DateTime{INFINITY}));
    EXPECT_FALSE(FileDates::setAdded(p, DateTime::fromUnix(1e19)));
    EXPECT_FALSE(Xattr::get(p, FileDates::kAddedAttribute));
    EXPECT_FALSE(FileDates::setAdded(dir / "missing", DateTime::fromUnix(5)));
}

TEST(FileItemRecordTest, ConstructorFillsNameAndExtensionFromTheUrl) {
    FileItem a("/x/Report.Final.PDF", std::nullopt, std::nullopt, FileKind::pdf, 3, false, false, false);
    EXPECT_EQ(a.name, "Report.Final.PDF");
    EXPECT_EQ(a.ext, "pdf");
    EXPECT_EQ(a.baseName(), "Report.Final");
    EXPECT_FALSE(a.isHidden);
    // A name and extension passed in are taken as they are: "E" is not lower-cased, unlike an
    // extension taken from the path.
    FileItem b("/x/y", std::string("shown"), std::string("E"), FileKind::other, 0, false, false, false);
    EXPECT_EQ(b.name, "shown");
    EXPECT_EQ(b.ext, "E");
}

TEST(FileItemRecordTest, BaseNameRemovesOnlyTheLastExtension) {
    // Only the part after the last dot goes, so "archive.tar.gz" keeps ".tar". A dot at the very
    // start does not begin an extension, and ".bashrc" stays whole.
    struct Case {
        const char* name;
        const char* base;
    } cases[] = {{"archive.tar.gz", "archive.tar"},
                 {"README", "README"},
                 {".bashrc", ".bashrc"},
                 {"Résumé.PDF", "Résumé"}};
    for (const auto& c : cases) {
        FileItem item(std::string("/d/") + c.name, std::nullopt, std::nullopt, FileKind::other, 0, false,
                      false, false);
        EXPECT_EQ(item.baseName(), c.base) << c.name;
    }
}

TEST(FileItemRecordTest, EqualityAndHashCoverEveryField) {
    // Every optional field is filled and both lists have an entry, so that clearing any of them is
    // a real change.
    FileItem base("/d/a.txt", std::nullopt, std::nullopt, FileKind::text, 1, false, false, false, DateTime{1},
                  DateTime{2}, DateTime{3}, DateTime{4}, {"Red"}, {"https://x/"}, std::string("7"));
    // Each entry changes a single field. A new field of FileItem needs an entry here, or leaving
    // it out of the equality or the hash would go unnoticed.
    std::vector<std::function<void(FileItem&)>> changes = {
        [](FileItem& i) { i.url = "/d/b.txt"; },
        [](FileItem& i) { i.name = "b"; },
        [](FileItem& i) { i.ext = "md"; },
        [](FileItem& i) { i.kind = FileKind::markdown; },
        [](FileItem& i) { i.size = 2; },
        [](FileItem& i) { i.isDirectory = true; },
        [](FileItem& i) { i.isPackage = true; },
        [](FileItem& i) { i.isSymlink = true; },
        [](FileItem& i) { i.dateAdded.reset(); },
        [](FileItem& i) { i.dateCreated = DateTime{9}; },
        [](FileItem& i) { i.dateModified.reset(); },
        [](FileItem& i) { i.dateOpened = DateTime{9}; },
        [](FileItem& i) { i.tags.push_back("Blue"); },
        [](FileItem& i) { i.whereFrom.clear(); },
        [](FileItem& i) { i.volumeID.reset(); },
        [](FileItem& i) { i.isHidden = true; },
        [](FileItem& i) { i.isCloudPlaceholder = true; },
    };
    const auto h = std::hash<FileItem>{}(base);
    for (size_t n = 0; n < changes.size(); ++n) {
        // Starting from a fresh copy each time keeps the changes from adding up, so a failure
        // points at one field.
        FileItem other = base;
        EXPECT_EQ(other, base);
        changes[n](other);
        EXPECT_NE(other, base) << "field " << n + 1;
        EXPECT_NE(std::hash<FileItem>{}(other), h) << "field " << n + 1;
    }
}

TEST(WhereFromTest, HostOfTheFirstUsableSource) {
    struct Case {
        std::vector<std::string> sources;
        std::optional<std::string> host;
    } cases[] = {
        {{}, std::nullopt},
        {{"not a url", "https://files.example.com/a.zip"}, "files.example.com"},
        {{"https://www.example.com/x"}, "example.com"},
        {{"https://WWW.Example.com/x"}, "WWW.Example.com"},
        {{"https://www.www.example.com/"}, "www.example.com"},
        {{"https://user:pw@dl.example.net:8443/f?token=1"}, "dl.example.net"},
        {{"http://[2001:db8::1]:80/x"}, "2001:db8::1"},
        {{"mailto:someone@example.com", "file:///tmp/x", "https://ok.example/"}, "ok.example"},
        {{"https://../x", "https://./y", "https://www../z"}, std::nullopt},
        {{"https://exa mple.com/"}, std::nullopt},
        {{"example.com/page"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhereFrom::host(c.sources), c.host) << testing::PrintToString(c.sources);
}

TEST(FileItemRecordTest, TokenDateFallsBackInOrder) {
    FileItem item("/d/a.txt", std::nullopt, std::nullopt, FileKind::text, 0, false, false, false);
    // The clock is read before the call, so a date taken during the call cannot be earlier than
    // this one.
    const DateTime before = DateTime::now();
    const DateTime none = item.tokenDate(ConditionField::dateOpened);
    EXPECT_GE(none, before) << "no dates at all: the current time";
    // The dates are added one by one from the last resort upwards, which shows the order: added,
    // created, modified, then the current time. With 30 and 20 set, asking for the added date
    // gives 20.
    item.dateModified = DateTime{30};
    EXPECT_EQ(item.tokenDate(ConditionField::name), DateTime{30});
    item.dateCreated = DateTime{20};
    EXPECT_EQ(item.tokenDate(ConditionField::dateAdded), DateTime{20});
    item.dateAdded = DateTime{10};
    item.dateOpened = DateTime{40};
    struct Case {
        ConditionField field;
        double expected;
    } cases[] = {{ConditionField::dateCreated, 20},
                 {ConditionField::dateModified, 30},
                 {ConditionField::dateOpened, 40},
                 {ConditionField::dateAdded, 10},
                 {ConditionField::size, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(item.tokenDate(c.field), DateTime{c.expected}) << raw(c.field);
    // A missing opened date falls back to the start of that order, so the answer is 10 and not the
    // modification date, 30.
    item.dateOpened.reset();
    EXPECT_EQ(item.tokenDate(ConditionField::dateOpened), DateTime{10}) << "no open date: the added date";
}
