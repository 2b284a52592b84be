/*
 * Checks how Matcher decides whether a rule takes an item: single conditions on names, sources,
 * kinds, sizes and dates, the modes that join them, and the helpers threshold, bytes and list that
 * read a condition's text. Most tests are tables that build their conditions with cond and their
 * items with file, and use kNow as the present, so the results don't depend on the day they run.
 * The fixture keeps TZ at Berlin because steps of days, months and years follow the local
 * calendar. Tests of folder contents and unpacked archives use real files, since there the answer
 * comes from the disk.
 */
#include "model/Matcher.h"
#include "TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/timezone.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// 2024-03-31 15:00 in Berlin (summer time, UTC+2), the example moment of the rules.
const DateTime kNow = *DateTime::fromIso8601("2024-03-31T13:00:00Z");

// Gives an item with little more than a name; nothing is created under /d/. Tests that need dates,
// tags, a size or flags set them on the returned copy.
FileItem file(const std::string& name) {
    return FileItem("/d/" + name, std::nullopt, std::nullopt, FileKind::other, 0, false, false, false);
}

// The unit may be left out. An empty one counts as days for a date and as plain bytes for a size.
Condition cond(ConditionField field, ConditionOp op, std::string value, std::string unit = {}) {
    Condition c;
    c.field = field;
    c.op = op;
    c.value = std::move(value);
    c.unit = std::move(unit);
    return c;
}

// The result is dereferenced unchecked, so the text must be valid ISO 8601.
DateTime iso(const char* text) {
    return *DateTime::fromIso8601(text);
}

} // namespace

class MatcherTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so TZ is set before the body runs and is
    // restored when the fixture goes.
    ScopedEnv zone{"TZ", "Europe/Berlin"};
};

TEST_F(MatcherTest, RuleModes) {
    using F = ConditionField;
    using O = ConditionOp;
    Rule none;
    none.match = MatchMode::none;
    none.conditions = {cond(F::name, O::contains, "temp")};
    // The condition holds because case is ignored, and mode none turns that into a refusal.
    EXPECT_FALSE(Matcher::matches(none, file("my TEMP file.txt"), kNow));
    EXPECT_TRUE(Matcher::matches(none, file("report.txt"), kNow));

    Rule r;
    // No archive exists behind these items, so the first condition is false throughout. That is
    // why "a.txt" fails under all though the other two conditions hold, and why any accepts it.
    r.conditions = {cond(F::unzippedCopy, O::exists, ""), cond(F::fileExtension, O::is, "txt"),
                    cond(F::name, O::startsWith, "a")};
    struct Case {
        MatchMode mode;
        const char* name;
        bool taken;
    } cases[] = {
        {MatchMode::all, "a.txt", false}, // no unpacked copy
        {MatchMode::any, "a.txt", true},  {MatchMode::any, "b.pdf", false},
        {MatchMode::none, "b.pdf", true}, {MatchMode::none, "b.txt", false},
    };
    for (const auto& c : cases) {
        // Only the mode changes between cases; the three conditions stay the same.
        r.match = c.mode;
        EXPECT_EQ(Matcher::matches(r, file(c.name), kNow), c.taken) << raw(c.mode) << " " << c.name;
    }

    // A rule without conditions takes everything in every mode, even any, where a plain search for
    // one true condition would find none.
    Rule empty;
    for (auto mode : allMatchModes) {
        empty.match = mode;
        EXPECT_TRUE(Matcher::matches(empty, file("x"), kNow)) << raw(mode);
    }
}

TEST_F(MatcherTest, TextRules) {
    using O = ConditionOp;
    // Comparing text ignores case, accents and character width, so "resume" equals "Résumé" and
    // its full-width form.
    struct Case {
        // The operators is and endsWith accept either the full name or the name without its
        // extension: "invoice" is "Invoice.pdf". isNot is the exact opposite of is, so it refuses
        // that file. matches looks at the full name alone, and an operator that makes no sense for
        // text, such as greaterThan, is false.
        ConditionOp op;
        // An empty value is found nowhere: contains, startsWith, endsWith and matches are false
        // with it, and doesNotContain is true. Spaces in the value count.
        const char* value;
        const char* name;
        bool taken;
    } cases[] = {
        {O::is, "invoice", "Invoice.pdf", true}, // through the base name
        {O::is, "invoice", "INVOICE", true},
        {O::isNot, "invoice", "Invoice.pdf", false},
        {O::isNot, "invoice", "INVOICE", false},
        {O::isNot, "invoice", "receipt.pdf", true},
        {O::is, "resume", "R\u00e9sum\u00e9.PDF", true},
        {O::is, "resume", "\uff32\uff25\uff33\uff35\uff2d\uff25", true}, // full width
        {O::is, "re\u0301sume\u0301", "Résumé", true},
        {O::is, " invoice", "invoice", false}, // the value is not trimmed
        {O::contains, "voice", "Invoice.pdf", true},
        {O::contains, "", "Invoice.pdf", false},
        {O::doesNotContain, "", "Invoice.pdf", true},
        {O::doesNotContain, "bill", "Invoice.pdf", true},
        {O::doesNotContain, "VOICE", "Invoice.pdf", false},
        {O::startsWith, "INV", "Invoice.pdf", true},
        {O::startsWith, "", "Invoice.pdf", false},
        {O::endsWith, ".PDF", "Invoice.pdf", true},
        {O::endsWith, "voice", "Invoice.pdf", true}, // the base name ends with it
        {O::endsWith, "", "Invoice.pdf", false},
        {O::matches, "img_*.jpg", "IMG_0001.JPG", true},
        {O::matches, "*", ".hidden", true},
        {O::matches, "*", "a/b", true},
        {O::matches, "", "anything", false},
        {O::matches, "caf?.txt", "Caf\u00e9.txt", true}, // one character, not one byte
        {O::matches, "[ab]*", "Beta", true},
        {O::matches, "\\*", "*", true},
        {O::matches, "\\*", "x", false},
        {O::matches, "img_*", "IMG_1.jpg", true},
        {O::matches, "img_1", "IMG_1.jpg", false}, // the base name is not consulted
        {O::greaterThan, "a", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::matches(cond(ConditionField::name, c.op, c.value), file(c.name), kNow), c.taken)
            << raw(c.op) << " \"" << c.value << "\" on " << c.name;
}

TEST_F(MatcherTest, SourceJoinsAllDownloadSources) {
    using O = ConditionOp;
    FileItem downloaded = file("a.zip");
    // The sources are joined with a space into one text before comparing. That is why "a.zip
    // https" is found: it spans the end of the first address and the start of the second.
    downloaded.whereFrom = {"https://dl.example.com/a.zip", "https://example.com/page"};
    // Without sources the joined text is empty. It equals an empty value, yet contains with an
    // empty value is still false.
    const FileItem local = file("b.zip");
    struct Case {
        // Points at the items above, which have to outlive the table.
        const FileItem* item;
        ConditionOp op;
        const char* value;
        bool taken;
    } cases[] = {
        {&downloaded, O::contains, "EXAMPLE.COM/PAGE", true},
        {&downloaded, O::contains, "a.zip https", true},
        {&downloaded, O::doesNotContain, "github", true},
        {&local, O::is, "", true},
        {&local, O::isNot, "", false},
        {&downloaded, O::is, "", false},
        {&downloaded, O::isNot, "", true},
        {&local, O::doesNotContain, "x", true},
        {&local, O::contains, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::matches(cond(ConditionField::source, c.op, c.value), *c.item, kNow), c.taken)
            << raw(c.op) << " \"" << c.value << "\" on " << c.item->name;
}

TEST_F(MatcherTest, ExtensionKindTagAndItemType) {
    using F = ConditionField;
    using O = ConditionOp;
    FileItem code = file("main.swift");
    code.kind = FileKind::sourceCode;
    FileItem image = file("photo.jpg");
    image.kind = FileKind::image;
    FileItem movie = file("clip.mov");
    movie.kind = FileKind::movie;
    FileItem png = file("photo.png");
    const FileItem bare = file("README");
    FileItem tagged = file("t.txt");
    tagged.tags = {"Red", "R\u00f6t"};
    FileItem folder = file("Folder");
    // A folder without the package flag. The package below has both flags and counts as a file and
    // as a package, but not as a folder.
    folder.isDirectory = true;
    FileItem package = file("Doc.pages");
    package.isDirectory = package.isPackage = true;
    FileItem link = file("link");
    // A symlink has the item type alias and no longer counts as a file.
    link.isSymlink = true;
    const FileItem pdf = file("report.pdf");

    struct Case {
        // An empty value means something different for each field. For fileExtension it asks for
        // items without an extension, so README fits; for tag it asks whether the item has tags at
        // all; for kind and itemType it fits nothing, which makes isNot true.
        ConditionField field;
        ConditionOp op;
        // Extensions may be listed with commas or semicolons, and spaces, dots and case around
        // them don't matter: " ..JPG. " means jpg. Item types are trimmed too, but kinds are not,
        // so "image " misses an image.
        const char* value;
        const FileItem* item;
        bool taken;
    } cases[] = {
        {F::fileExtension, O::is, "JPG", &image, true},
        {F::fileExtension, O::is, ".jpg", &image, true},
        {F::fileExtension, O::is, " ..JPG. ", &image, true},
        {F::fileExtension, O::is, "jpg, png", &png, true},
        {F::fileExtension, O::is, ".JPG; png,,  .Heic", &png, true},
        {F::fileExtension, O::is, "", &bare, true},
        {F::fileExtension, O::is, "...", &bare, true},
        {F::fileExtension, O::is, "", &image, false},
        {F::fileExtension, O::isNot, "jpg;png", &pdf, true},
        {F::fileExtension, O::isNot, "jpg;png", &png, false},
        {F::kind, O::is, "sourcecode", &code, true},
        {F::kind, O::is, "image,movie", &image, true},
        {F::kind, O::is, "image,movie", &movie, true},
        {F::kind, O::is, "image ", &image, false},
        {F::kind, O::is, "", &image, false},
        {F::kind, O::isNot, "", &image, true},
        {F::kind, O::isNot, "image; movie", &code, true},
        {F::tag, O::is, "", &tagged, true},
        {F::tag, O::is, "", &pdf, false},
        {F::tag, O::isNot, "", &pdf, true},
        {F::tag, O::is, "rot", &tagged, true},
        {F::tag, O::is, "  red\t", &tagged, true},
        {F::tag, O::is, "Blue", &tagged, false},
        {F::tag, O::isNot, "Blue", &tagged, true},
        {F::itemType, O::is, "file", &pdf, true},
        {F::itemType, O::is, "file", &package, true},
        {F::itemType, O::is, "file", &folder, false},
        {F::itemType, O::is, "file", &link, false},
        {F::itemType, O::is, "folder", &folder, true},
        {F::itemType, O::is, "folder", &package, false},
        {F::itemType, O::is, "package", &package, true},
        {F::itemType, O::is, "alias", &link, true},
        {F::itemType, O::is, " Folder ; ALIAS", &link, true},
        {F::itemType, O::is, "", &pdf, false},
        {F::itemType, O::isNot, "", &pdf, true},
        {F::itemType, O::isNot, "file", &folder, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::matches(cond(c.field, c.op, c.value), *c.item, kNow), c.taken)
            << raw(c.field) << " " << raw(c.op) << " \"" << c.value << "\" on " << c.item->name;
}

TEST_F(MatcherTest, Sizes) {
    using O = ConditionOp;
    // Sets the size directly, so even the 2 GB case needs no real file.
    auto sized = [](std::int64_t n) {
        FileItem i = file("f.bin");
        i.size = n;
        return i;
    };
    struct Case {
        ConditionOp op;
        // A comma is read as the decimal point, and 0x10 is 16. Text that is not a number makes
        // both comparisons false, so lessThan can't be treated as the opposite of greaterThan. A
        // negative limit is valid, and even an empty file is larger than it.
        const char* value;
        // Units are powers of 1000, in any case: "1,5" with "mb" is 1500000 bytes. The comparison
        // is strict, so a file of exactly that size is not larger.
        const char* unit;
        std::int64_t size;
        bool taken;
    } cases[] = {
        {O::greaterThan, "1,5", "mb", 1500001, true},
        {O::greaterThan, "1,5", "mb", 1500000, false},
        {O::lessThan, "1", "KB", 999, true},
        {O::lessThan, "1", "KB", 1000, false},
        {O::greaterThan, "2", "GB", 2000000001, true},
        {O::greaterThan, "1e3", "", 1001, true},
        {O::greaterThan, "0x10", "bytes", 17, true},
        {O::greaterThan, "abc", "", 5, false},
        {O::lessThan, "abc", "", 5, false},
        {O::lessThan, "", "MB", 5, false},
        {O::greaterThan, "-5", "MB", 0, true},
        {O::lessThan, "-5", "MB", 0, false},
        {O::doesNotExist, "10", "", 11, true}, // every other operator is "larger than"
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::matches(cond(ConditionField::size, c.op, c.value, c.unit), sized(c.size), kNow),
                  c.taken)
            << raw(c.op) << " " << c.value << " " << c.unit << " on " << c.size;
}

TEST_F(MatcherTest, FolderSizeIsMeasuredWhenNotReported) {
    TempDir dir;
    writeFile(dir / "box/a.bin", std::string(600, 'a'));
    writeFile(dir / "box/sub/b.bin", std::string(300, 'b'));
    FileItem box = *FileItem::read(dir / "box");
    // The scanned item reports 0 for a folder, so the checks below can only succeed if Matcher
    // adds up the contents: 600 + 300 = 900 bytes, between 800 and 1000.
    ASSERT_EQ(box.size, 0);
    EXPECT_TRUE(Matcher::matches(cond(ConditionField::size, ConditionOp::lessThan, "1", "KB"), box, kNow));
    EXPECT_TRUE(Matcher::matches(cond(ConditionField::size, ConditionOp::greaterThan, "800", ""), box, kNow));
    // Raises the total to 1100 bytes while box stays the same object. The folder must be measured
    // again on each match for the next check to hold.
    writeFile(dir / "box/c.bin", std::string(200, 'c'));
    EXPECT_FALSE(Matcher::matches(cond(ConditionField::size, ConditionOp::lessThan, "1", "KB"), box, kNow));
}

TEST_F(MatcherTest, Thresholds) {
    struct Case {
        // Only a whole number is accepted, with spaces and tabs around it and a leading plus
        // allowed; a newline, a fraction or a negative number gives no threshold. Large values
        // must not wrap: 9223372036854775808 is one more than a signed 64-bit integer holds, and
        // 3000000000000000 hours fits as a count but comes to about 1.08e19 seconds, which
        // doesn't.
        const char* value;
        // Case and the plural s make no difference, and an empty or unknown unit counts as days.
        // Hours are fixed lengths while days keep the wall time: from 15:00 in Berlin, 24 hours
        // back is 13:00Z the day before, but 1 day back is 14:00Z.
        const char* unit;
        std::optional<const char*> at; // UTC
    } cases[] = {
        {"30", "days", "2024-03-01T14:00:00Z"}, // 15:00 local in winter time
        {"1", "day", "2024-03-30T14:00:00Z"},   // across the change: same wall time, 23 hours
        {"24", "hours", "2024-03-30T13:00:00Z"},
        {"1", "Hour", "2024-03-31T12:00:00Z"},
        {"1", "month", "2024-02-29T14:00:00Z"}, // from the 31st to the end of February
        {"13", "months", "2023-02-28T14:00:00Z"},
        {"1", "YEARS", "2023-03-31T13:00:00Z"},
        {"1", "weeks", "2024-03-24T14:00:00Z"},
        {"30", "Weeks", "2023-09-03T13:00:00Z"}, // 210 days
        {"7", "", "2024-03-24T14:00:00Z"},
        {"7", "fortnights", "2024-03-24T14:00:00Z"},
        {" \t7 ", "days", "2024-03-24T14:00:00Z"},
        {"+3", "days", "2024-03-28T14:00:00Z"},
        {"0", "days", "2024-03-31T13:00:00Z"},
        {"-0", "days", "2024-03-31T13:00:00Z"},
        {"-1", "days", std::nullopt},
        {"1.5", "days", std::nullopt},
        {"", "days", std::nullopt},
        {"1 0", "days", std::nullopt},
        {"\n7", "days", std::nullopt},
        {"x7", "days", std::nullopt},
        {"9223372036854775807", "days", std::nullopt},
        {"9223372036854775808", "hours", std::nullopt},
        {"3000000000000000", "hours", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = Matcher::threshold(c.value, c.unit, kNow);
        // An absent time in the table means no threshold is expected; only the other branch may
        // dereference it.
        if (!c.at)
            EXPECT_EQ(got, std::nullopt) << "\"" << c.value << "\" " << c.unit;
        else
            EXPECT_EQ(got, iso(*c.at)) << "\"" << c.value << "\" " << c.unit << " gave "
                                       << (got ? got->iso8601() : std::string("nothing"));
    }
}

// In March the result is 03:00 summer time, which is 01:00Z, and not 03:30, which adding the
// length of the gap would give. In October the first 02:30 is still summer time, UTC+2, hence
// 00:30Z.
TEST_F(MatcherTest, ThresholdsInWallTimesThatDoNotExistOrRepeat) {
    // 2024-03-31 02:30 never happened in Berlin; one day before 2024-04-01 02:30 is the next
    // valid time.
    EXPECT_EQ(Matcher::threshold("1", "days", iso("2024-04-01T00:30:00Z")), iso("2024-03-31T01:00:00Z"));
    // 2024-10-27 02:30 happened twice; the first one counts.
    EXPECT_EQ(Matcher::threshold("1", "days", iso("2024-10-28T01:30:00Z")), iso("2024-10-27T00:30:00Z"));
    // Fractions of a second carry over.
    EXPECT_EQ(Matcher::threshold("0", "days", kNow.adding(0.25)), kNow.adding(0.25));
}

TEST_F(MatcherTest, ThresholdsUseTheTimeZoneOfTheMomentNotTheOneAtStart) {
    // ICU fixes its own default zone when the process begins; the user may travel since.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    // This is 01:30 in New York and 07:30 in Berlin, so the same instant tests both zones.
    const DateTime novemberNight = iso("2024-11-04T06:30:00Z");
    {
        // The braces matter: leaving them puts TZ back to Berlin for the check that follows.
        ScopedEnv newYork("TZ", "America/New_York");
        // 01:30 on 3 November happened twice in New York; the first was daylight time.
        EXPECT_EQ(Matcher::threshold("1", "days", novemberNight), iso("2024-11-03T05:30:00Z"));
    }
    // Berlin's clocks don't change on these days, so one day is exactly 24 hours.
    EXPECT_EQ(Matcher::threshold("1", "days", novemberNight), iso("2024-11-03T06:30:00Z")) << "Berlin again";
    // The ICU default belongs to the whole process. Left at Tokyo, it would carry over into later
    // tests.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

TEST_F(MatcherTest, DateRules) {
    using F = ConditionField;
    using O = ConditionOp;
    // Only the date added is set. A missing creation date is not filled in from it, though the
    // item below shows that the reverse does happen.
    FileItem old = file("old.txt");
    old.dateAdded = iso("2024-02-01T00:00:00Z");
    FileItem created = file("created.txt");
    created.dateCreated = iso("2024-02-01T00:00:00Z"); // no date added: created counts
    FileItem neverOpened = file("never.txt");
    neverOpened.dateAdded = iso("2024-01-01T00:00:00Z");
    neverOpened.dateModified = iso("2024-03-30T00:00:00Z");
    // Lies exactly on the threshold for 0 days. That moment belongs to withinLast, while olderThan
    // is strict.
    FileItem atNow = file("now.txt");
    atNow.dateAdded = kNow;
    // An item without dates satisfies neither olderThan nor withinLast, however wide the range.
    const FileItem undated = file("undated.txt");

    struct Case {
        ConditionField field;
        ConditionOp op;
        // A value that gives no threshold makes both operators false. Otherwise the item's date is
        // compared with the threshold: 30 days back is 1 March, so 1 February is older, while 2
        // months back is 31 January, so the same date is within.
        const char* value;
        const char* unit;
        const FileItem* item;
        bool taken;
    } cases[] = {
        {F::dateAdded, O::olderThan, "30", "", &old, true},
        {F::dateAdded, O::withinLast, "30", "", &old, false},
        {F::dateAdded, O::withinLast, "2", "months", &old, true},
        {F::dateAdded, O::olderThan, "30", "", &created, true},
        {F::dateCreated, O::olderThan, "30", "", &old, false}, // no creation date
        {F::dateAdded, O::olderThan, "1.5", "", &old, false},
        {F::dateAdded, O::withinLast, "1.5", "", &old, false},
        {F::dateAdded, O::olderThan, "-1", "", &old, false},
        {F::dateAdded, O::olderThan, "", "", &old, false},
        {F::dateAdded, O::olderThan, " 7 ", "", &old, true},
        {F::dateOpened, O::withinLast, "7", "days", &neverOpened, true}, // the later of added and modified
        {F::dateOpened, O::olderThan, "7", "days", &neverOpened, false},
        {F::dateOpened, O::olderThan, "0", "days", &undated, false},
        {F::dateAdded, O::withinLast, "0", "days", &atNow, true},
        {F::dateAdded, O::olderThan, "0", "days", &atNow, false},
        {F::dateAdded, O::olderThan, "0", "days", &old, true},
        {F::dateModified, O::withinLast, "100", "years", &undated, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::matches(cond(c.field, c.op, c.value, c.unit), *c.item, kNow), c.taken)
            << raw(c.field) << " " << raw(c.op) << " \"" << c.value << "\" " << c.unit << " on "
            << c.item->name;
}

TEST_F(MatcherTest, FolderModificationLooksInside) {
    TempDir dir;
    writeFile(dir / "box/inner.txt", "x"); // modified just now
    const std::string box = dir / "box";
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}}; // 2001
    // Has to come after inner.txt is written, because adding an entry to a folder updates the
    // folder's own modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, box.c_str(), old, 0), 0);
    const FileItem folder = *FileItem::read(box);
    // The real clock, not kNow, because inner.txt got its modification time from the system.
    const DateTime now = DateTime::now();
    // The folder itself dates from 2001, so only the new file inside can make this true.
    EXPECT_TRUE(Matcher::matches(cond(ConditionField::dateModified, ConditionOp::withinLast, "1", "days"),
                                 folder, now));
    // Now the file is old as well. The item read earlier is used again, so the changed answer has
    // to come from looking at the disk during the match.
    ASSERT_EQ(utimensat(AT_FDCWD, (box + "/inner.txt").c_str(), old, 0), 0);
    EXPECT_FALSE(Matcher::matches(cond(ConditionField::dateModified, ConditionOp::withinLast, "1", "days"),
                                  folder, now));
    EXPECT_TRUE(Matcher::matches(cond(ConditionField::dateModified, ConditionOp::olderThan, "1", "years"),
                                 folder, now));
}

TEST_F(MatcherTest, UnzippedCopy) {
    TempDir dir;
    // Writes a real zip with one entry, since the condition has to look at an actual archive.
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, (dir / "Photos.zip").c_str()), ARCHIVE_OK);
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "a.jpg");
    archive_entry_set_filetype(e, AE_IFREG);
    // With a size of zero the header is the whole entry, and no data has to follow.
    archive_entry_set_size(e, 0);
    archive_write_header(a, e);
    archive_entry_free(e);
    // Closing writes the zip's directory at the end of the file, so it must happen before the
    // archive is read.
    archive_write_close(a);
    archive_write_free(a);
    // The unpacked copy: a folder beside the archive, named like it without .zip, holding the same
    // entry. Its a.jpg has one byte where the archive's has none, so a different size doesn't rule
    // it out.
    writeFile(dir / "Photos/a.jpg", "x");
    writeFile(dir / "Notes.txt", "text");
    // Notes.txt also gets a folder with its base name, but a text file has nothing to unpack, so
    // exists must stay false for it.
    makeDirs(dir / "Notes");

    const FileItem archive = *FileItem::read(dir / "Photos.zip");
    const FileItem notes = *FileItem::read(dir / "Notes.txt");
    // The unpacked folder is not an archive itself, so it has no copy either.
    const FileItem folder = *FileItem::read(dir / "Photos");
    const Condition exists = cond(ConditionField::unzippedCopy, ConditionOp::exists, "");
    // The exact opposite of exists; it is also true for items that aren't archives.
    const Condition missing = cond(ConditionField::unzippedCopy, ConditionOp::doesNotExist, "");
    EXPECT_TRUE(Matcher::matches(exists, archive, kNow));
    EXPECT_FALSE(Matcher::matches(missing, archive, kNow));
    EXPECT_FALSE(Matcher::matches(exists, notes, kNow));
    EXPECT_TRUE(Matcher::matches(missing, notes, kNow));
    EXPECT_FALSE(Matcher::matches(exists, folder, kNow));
    EXPECT_TRUE(Matcher::matches(missing, folder, kNow));
}

TEST_F(MatcherTest, Bytes) {
    struct Case {
        // The whole text has to be one number; "12abc" and "1.2.3" give nothing. Exponents and
        // hexadecimal are read, so 0x1p4 is 16. A comma stands for the point, which is why "1,5,0"
        // fails like "1.5.0". Leading spaces and tabs are skipped, a newline is not.
        const char* value;
        // An unknown unit counts as plain bytes instead of failing: 4 KiB gives 4.
        const char* unit;
        std::optional<double> bytes;
    } cases[] = {
        {"1,5", "mb", 1.5e6},
        {" 2 ", "KB", 2000},
        {"\t3", "", 3},
        {"3", "Gb", 3e9},
        {"1e3", "", 1000},
        {"-5", "MB", -5e6},
        {"0x1p4", "", 16},
        {"+2", "kb", 2000},
        {"4", "KiB", 4},
        {"abc", "", std::nullopt},
        {"", "", std::nullopt},
        {"\n3", "", std::nullopt},
        {"1.2.3", "", std::nullopt},
        {"1,5,0", "", std::nullopt},
        {"12abc", "MB", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::bytes(c.value, c.unit), c.bytes) << "\"" << c.value << "\" " << c.unit;
}

TEST_F(MatcherTest, BytesIgnoreTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the text this pointer
    // refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null when the locale isn't installed and then changes nothing, so skipping
    // needs no cleanup.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    // German uses a decimal comma, so a parser that follows the locale would stop at the point and
    // not reach 1500.
    EXPECT_EQ(Matcher::bytes("1.5", "KB"), 1500.0);
    // The locale is shared by the whole process and has to be put back for later tests.
    std::setlocale(LC_ALL, before.c_str());
}

TEST_F(MatcherTest, Lists) {
    // Entries are split at commas and semicolons, trimmed, stripped of a leading dot and put in
    // lower case; empty ones are dropped.
    EXPECT_EQ(Matcher::list(".JPG; png,,  .Heic"), (std::vector<std::string>{"jpg", "png", "heic"}));
    // Only one leading dot goes, and a final dot stays: "..x" gives ".x" and "a." is unchanged.
    // Trimming comes first, so a tab followed by a dot ends up empty and is dropped.
    EXPECT_EQ(Matcher::list("..x;a.;\t.;"), (std::vector<std::string>{".x", "a."}));
    EXPECT_EQ(Matcher::list(" , ; "), std::vector<std::string>{});
    // Lower case covers letters beyond ASCII too, and the umlaut is kept.
    EXPECT_EQ(Matcher::list("Äpfel"), std::vector<std::string>{"äpfel"});
}
