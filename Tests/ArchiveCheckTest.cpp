/*
 * Writes real archives with libarchive into a temporary folder and checks what ArchiveCheck makes
 * of them. `list` gives the entry names that count, or no value when it refuses the archive;
 * `hasUnpackedCopy` tells whether a folder beside the archive already holds those entries. Tests
 * first write the archive, then lay out the folder, then ask. A positive answer is remembered for
 * an unchanged archive, so a test that alters the folder afterwards must also change the archive's
 * modification time to get a new look.
 */
#include "model/ArchiveCheck.h"
#include "TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Chooses the container and the compression for writeArchive; the file name is given separately
// and is not checked against it.
enum class Format { zip, tar, tarGz, tarXz };

// A name may end in "/" while `folder` stays false, as in "f2/"; the tests expect such an entry to
// be passed over like a folder.
struct Entry {
    std::string name;
    bool folder = false;
};

// Writes the entries in the given order, each file with one byte. The ASSERT macros return from
// this helper only, so after a failed write the calling test goes on and may report further
// mismatches.
void writeArchive(const std::string& path, Format format, const std::vector<Entry>& entries) {
    struct archive* a = archive_write_new();
    switch (format) {
    case Format::zip:
        archive_write_set_format_zip(a);
        break;
    case Format::tar:
        archive_write_set_format_pax_restricted(a);
        break;
    // The format lays out the entries and the filter compresses the resulting stream, so a
    // compressed tar needs both calls.
    case Format::tarGz:
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
        break;
    case Format::tarXz:
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_xz(a);
        break;
    }
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
    for (const auto& e : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, e.folder ? 0755 : 0644);
        // The size goes into the header before any data is written, so it has to match the one
        // byte that follows for a file and the none for a folder.
        archive_entry_set_size(entry, e.folder ? 0 : 1);
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name << ": " << archive_error_string(a);
        if (!e.folder) archive_write_data(a, "x", 1);
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, such as the central directory of a zip, so the file
    // is complete when the helper returns.
    archive_write_close(a);
    archive_write_free(a);
}

std::vector<Entry> files(std::initializer_list<const char*> names) {
    std::vector<Entry> out;
    for (auto n : names)
        out.push_back({n, false});
    return out;
}

} // namespace

class ArchiveCheckTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string p(const std::string& rel) const { return dir / rel; }
    // Takes paths relative to the temporary folder and relies on writeFile to make the folders in
    // between.
    void layout(std::initializer_list<const char*> paths) {
        for (auto rel : paths)
            writeFile(p(rel), "x");
    }
};

// A folder named like the archive with a number behind it, "Photos 2", counts as a candidate, and
// extra files in it do no harm. The earlier answer without a folder must not stick: the same
// archive gives true once the folder is there. A plain file with the right name is no candidate.
TEST_F(ArchiveCheckTest, CandidateFoldersBesideTheArchive) {
    writeArchive(p("Photos.zip"), Format::zip, files({"a.jpg", "sub/b.jpg"}));
    EXPECT_FALSE(ArchiveCheck::hasUnpackedCopy(p("Photos.zip"))) << "no folder beside it";
    layout({"Photos 2/a.jpg", "Photos 2/sub/b.jpg", "Photos 2/extra.txt"});
    EXPECT_TRUE(ArchiveCheck::hasUnpackedCopy(p("Photos.zip")));

    writeArchive(p("Other.zip"), Format::zip, files({"a.jpg"}));
    writeFile(p("Other"), "a file, not a folder");
    EXPECT_FALSE(ArchiveCheck::hasUnpackedCopy(p("Other.zip")));
}

// When all entries share one top folder, the copy may have been unpacked with or without it:
// "Photos/sub/b.jpg" is found as "sub/b.jpg" too. With "Photos/a.jpg" beside "notes.txt" there is
// no shared top folder, so a loose "a.jpg" does not stand for the first entry. An archive whose
// entries are all passed over gives false, although nothing is missing from the folder.
TEST_F(ArchiveCheckTest, DirectAndTopFolderLayouts) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::vector<const char*> folderHolds;
        bool unpacked;
    } cases[] = {
        {"plain entries", files({"a.jpg", "sub/b.jpg"}), {"a.jpg", "sub/b.jpg"}, true},
        {"top folder, unpacked without it",
         files({"Photos/a.jpg", "Photos/sub/b.jpg"}),
         {"a.jpg", "sub/b.jpg"},
         true},
        {"top folder, unpacked with it",
         files({"Photos/a.jpg", "Photos/sub/b.jpg"}),
         {"Photos/a.jpg", "Photos/sub/b.jpg"},
         true},
        {"two first components are only tested directly",
         files({"Photos/a.jpg", "notes.txt"}),
         {"a.jpg", "notes.txt"},
         false},
        {"one entry missing", files({"a.jpg", "b.jpg"}), {"a.jpg"}, false},
        {"a lone file named like the folder", files({"Photos"}), {"x"}, false},
        {"leading ./ is dropped", {{"./"}, {"./a.txt"}, {"././b.txt"}}, {"a.txt", "b.txt"}, true},
        {"only desktop files and folders",
         {{"__MACOSX/._a.jpg"}, {"d/.DS_Store"}, {"._b"}, {"folder", true}, {"f2/"}},
         {"x"},
         false},
        // Each hostile name would be found on disk if it were joined to the folder path.
        {"hostile parent entry", files({"a.jpg", "../a.jpg"}), {"a.jpg", "../a.jpg"}, false},
        {"hostile absolute entry", files({"a.jpg", "/etc/hostname"}), {"a.jpg", "etc/hostname"}, false},
        {"hostile inner parent part",
         files({"a.jpg", "sub/../../a.jpg"}),
         {"a.jpg", "sub/x", "../a.jpg"},
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own parent folder, so a file written as "../a.jpg" lands beside that
        // case's archive and cannot turn up in another case.
        const std::string sub = "case" + std::to_string(n++);
        makeDirs(p(sub + "/Photos"));
        // In the last case "sub/x" is there to make `sub` exist, so that "sub/../../a.jpg" would
        // really lead to a file if it were followed.
        for (auto rel : c.folderHolds)
            writeFile(p(sub + "/Photos/" + rel), "x");
        writeArchive(p(sub + "/Photos.zip"), Format::zip, c.entries);
        EXPECT_EQ(ArchiveCheck::hasUnpackedCopy(p(sub + "/Photos.zip")), c.unpacked) << c.what;
    }
}

TEST_F(ArchiveCheckTest, ListingFiltersAndRefusals) {
    // Of these seven entries only two files remain: the "./" prefix is cut off, and folders,
    // "__MACOSX", ".DS_Store" and names starting with "._" are dropped.
    writeArchive(p("skip.zip"), Format::zip,
                 {{"./"}, {"./a.txt"}, {"__MACOSX/x"}, {"d/.DS_Store"}, {"d/._x"}, {"d", true}, {"d/b.txt"}});
    EXPECT_EQ(ArchiveCheck::list(p("skip.zip")), (std::vector<std::string>{"a.txt", "d/b.txt"}));
    writeArchive(p("empty.zip"), Format::zip, {{"only-a-folder/", true}});
    // An empty list means a readable archive without files that count; it is a different answer
    // from the missing value of a refusal.
    EXPECT_EQ(ArchiveCheck::list(p("empty.zip")), std::vector<std::string>{});
    // One entry that leads outside refuses the whole archive; the harmless "a" before it is not
    // returned either.
    writeArchive(p("up.tar"), Format::tar, files({"a", "../x"}));
    EXPECT_EQ(ArchiveCheck::list(p("up.tar")), std::nullopt);
    writeArchive(p("abs.tar"), Format::tar, files({"a", "/etc/x"}));
    EXPECT_EQ(ArchiveCheck::list(p("abs.tar")), std::nullopt);
}

// The limit is inclusive: 20000 entries are listed in full, and one more gives no value rather
// than a list cut short.
TEST_F(ArchiveCheckTest, TwentyThousandEntriesAtMost) {
    std::vector<Entry> entries;
    for (int i = 0; i < 20000; ++i)
        entries.push_back({"f" + std::to_string(i)});
    writeArchive(p("max.zip"), Format::zip, entries);
    auto listed = ArchiveCheck::list(p("max.zip"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 20000u);
    entries.push_back({"one-more"});
    writeArchive(p("over.zip"), Format::zip, entries);
    EXPECT_EQ(ArchiveCheck::list(p("over.zip")), std::nullopt);
}

// The folder name comes from the archive name without its endings: "Backup.tar.gz" leads to
// "Backup", and "Code.tgz" to "Code", for which "Code 2" is accepted. The entries lie under "top"
// and the folders hold them without it, so each format also goes through the top folder rule.
TEST_F(ArchiveCheckTest, CompressedTarsAndTheirBaseNames) {
    struct Case {
        const char* archive;
        Format format;
        const char* folder;
    } cases[] = {
        {"Backup.tar.gz", Format::tarGz, "Backup"},
        {"Code.tgz", Format::tarGz, "Code 2"},
        {"Plain.tar", Format::tar, "Plain"},
        {"Logs.tar.xz", Format::tarXz, "Logs"},
    };
    for (const auto& c : cases) {
        writeArchive(p(c.archive), c.format, files({"top/a.txt", "top/b.txt"}));
        writeFile(p(std::string(c.folder) + "/a.txt"), "x");
        writeFile(p(std::string(c.folder) + "/b.txt"), "x");
        EXPECT_TRUE(ArchiveCheck::hasUnpackedCopy(p(c.archive))) << c.archive;
    }
    // One extension is removed, then a case-sensitive ".tar".
    writeArchive(p("Data.TAR.gz"), Format::tarGz, files({"a.txt"}));
    writeFile(p("Data/a.txt"), "x");
    // "Data.TAR.gz" loses ".gz" and keeps ".TAR", so the folder looked for is "Data.TAR". "Data"
    // does not count even though it holds the right file.
    EXPECT_FALSE(ArchiveCheck::hasUnpackedCopy(p("Data.TAR.gz")));
    writeFile(p("Data.TAR/a.txt"), "x");
    EXPECT_TRUE(ArchiveCheck::hasUnpackedCopy(p("Data.TAR.gz")));
}

TEST_F(ArchiveCheckTest, NonArchivesAndSpecialFilesAnswerFalseAtOnce) {
    writeFile(p("Notes.txt"), "just text\n");
    // The folder exists in this test for both the text file and the pipe, so false has to come
    // from the archive itself and not from a missing folder.
    writeFile(p("Notes/x"), "x");
    EXPECT_FALSE(ArchiveCheck::hasUnpackedCopy(p("Notes.txt")));

    // A FIFO would block a reader forever; it is never opened.
    ASSERT_EQ(mkfifo(p("Pipe.zip").c_str(), 0600), 0);
    writeFile(p("Pipe/x"), "x");
    // The steady clock is used because a change of the system time cannot distort it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ArchiveCheck::hasUnpackedCopy(p("Pipe.zip")));
    EXPECT_EQ(ArchiveCheck::list(p("Pipe.zip")), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A link to an archive is not followed.
    writeArchive(p("Real.zip"), Format::zip, files({"x"}));
    // The target is a proper archive, so the refusal can only come from the link.
    ASSERT_EQ(symlink(p("Real.zip").c_str(), p("Pipe 2.zip").c_str()), 0);
    EXPECT_EQ(ArchiveCheck::list(p("Pipe 2.zip")), std::nullopt);
}

// A limit of zero is used up at once, even for two entries. The result is no value, not the part
// read so far.
TEST_F(ArchiveCheckTest, ListingPastItsTimeLimitGivesNothing) {
    writeArchive(p("slow.tar.gz"), Format::tarGz, files({"a", "b"}));
    EXPECT_TRUE(ArchiveCheck::list(p("slow.tar.gz"), 10.0));
    EXPECT_EQ(ArchiveCheck::list(p("slow.tar.gz"), 0.0), std::nullopt);
}

TEST_F(ArchiveCheckTest, AnswerIsKeptPerModificationTime) {
    writeArchive(p("Photos.zip"), Format::zip, files({"a.jpg", "b.jpg"}));
    layout({"Photos/a.jpg", "Photos/b.jpg"});
    EXPECT_TRUE(ArchiveCheck::hasUnpackedCopy(p("Photos.zip")));
    // Changes the folder only; the archive keeps its modification time, so the earlier answer
    // still stands.
    removeTree(p("Photos/b.jpg"));
    EXPECT_TRUE(ArchiveCheck::hasUnpackedCopy(p("Photos.zip"))) << "listed once within the memo's lifetime";
    // The first element is the access time, which is left as it is; the second sets the
    // modification time to a fixed moment long past. The bytes of the archive stay the same, so
    // the new time alone brings the fresh look.
    timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p("Photos.zip").c_str(), times, 0), 0);
    EXPECT_FALSE(ArchiveCheck::hasUnpackedCopy(p("Photos.zip"))) << "a changed archive is looked at afresh";
}
