/*
 * Packs real files, folders and links from a temporary directory with Zip::create, then reads the
 * archives back through libarchive. The helper turns an archive into sorted lines of names,
 * contents and link targets, which are compared with the expected lists. Failures must surface as
 * FileError, and a file already at the destination must keep its content.
 */
#include "platform/Zip.h"
#include "TestSupport.h"
#include "platform/FileOps.h"

#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Each entry as "name" (file, with its content after "="), "name/" (folder) or
// "name -> target" (link).
std::vector<std::string> entries(const std::string& zip) {
    std::vector<std::string> out;
    std::setlocale(LC_CTYPE, "C.UTF-8"); // the reader converts names to the current locale
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    EXPECT_EQ(archive_read_open_filename(a, zip.c_str(), 10240), ARCHIVE_OK) << archive_error_string(a);
    archive_entry* e;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        // Falls back to the unconverted name when no UTF-8 form is available, as building a string
        // from null is undefined.
        std::string name =
            archive_entry_pathname_utf8(e) ? archive_entry_pathname_utf8(e) : archive_entry_pathname(e);
        const auto type = archive_entry_filetype(e);
        if (type == AE_IFLNK) {
            out.push_back(name + " -> " + archive_entry_symlink(e));
        } else if (type == AE_IFDIR) {
            out.push_back(name.ends_with("/") ? name : name + "/");
        } else {
            std::string content(static_cast<size_t>(archive_entry_size(e)), '\0');
            archive_read_data(a, content.data(), content.size());
            out.push_back(name + "=" + content);
        }
    }
    archive_read_free(a);
    // Folder listings come in no fixed order, so both sides are sorted before comparing.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class ZipTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(ZipTest, EntriesAreRelativeAndLinksStayLinks) {
    writeFile(dir / "Fotos/a.txt", "A");
    writeFile(dir / "Fotos/Überall/b.txt", "B");
    // Following this link would put the content of a file outside the folder into the archive.
    ASSERT_EQ(symlink("/etc/passwd", (dir / "Fotos/outside").c_str()), 0);
    makeDirs(dir / "Elsewhere");
    writeFile(dir / "Elsewhere/secret", "S");
    // Here the source itself is a link: the archive must hold just the link, without "secret" from
    // the folder behind it.
    ASSERT_EQ(symlink("Elsewhere", (dir / "ToFolder").c_str()), 0);
    writeFile(dir / "single.txt", "one");

    // With keepParent the names start at the source folder, as in "Fotos/a.txt", and never show
    // the temporary directory's path.
    const struct {
        std::string source;
        bool keepParent;
        std::vector<std::string> expected;
    } cases[] = {
        {dir / "Fotos",
         true,
         {"Fotos/", "Fotos/a.txt=A", "Fotos/outside -> /etc/passwd", "Fotos/Überall/",
          "Fotos/Überall/b.txt=B"}},
        {dir / "single.txt", false, {"single.txt=one"}},
        {dir / "ToFolder", false, {"ToFolder -> Elsewhere"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string zip = dir / ("out" + std::to_string(++n) + ".zip");
        Zip::create(c.source, zip, c.keepParent);
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(zip), expected) << c.source;
    }
}

TEST_F(ZipTest, FailuresSayCouldntMakeTheZip) {
    writeFile(dir / "F/a", "A");
    // A named pipe is neither file, folder nor link, so its presence must make the whole call
    // fail.
    ASSERT_EQ(mkfifo((dir / "F/pipe").c_str(), 0644), 0);
    try {
        Zip::create(dir / "F", dir / "F.zip", true);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), FileError::fileWriteUnknown);
        EXPECT_TRUE(std::string(e.what()).starts_with("Couldn’t make the ZIP. ")) << e.what();
    }
    writeFile(dir / "taken.zip", "keep");
    // An existing destination is refused, not overwritten, and the failed call must not remove it
    // either.
    EXPECT_THROW(Zip::create(dir / "F/a", dir / "taken.zip", false), FileError);
    EXPECT_EQ(readFile(dir / "taken.zip"), "keep");
}
