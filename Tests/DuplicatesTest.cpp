/*
 * Checks the search for files with equal content and what follows from it: which files form a
 * group, what is reported and when a search stops, which copy is suggested for keeping, how groups
 * are checked again, and the plan that sends the other copies to the Trash. A group carries its
 * files, their common hash and size, and the index of the copy to keep; find returns such groups,
 * and revalidated and plan take them. The fixture records the reports and counts the cancel
 * questions, and starts both afresh with each search.
 */
#include "automation/Duplicates.h"

#include "TestSupport.h"
#include "model/EngineErrors.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "platform/Hashing.h"
#include "values/PathText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Works from the path alone, so the file need not exist. The extension is stored in small letters,
// and a missing creation date stays empty.
FileItem named(const std::string& url, std::optional<DateTime> created = std::nullopt) {
    FileItem f;
    f.url = url;
    f.name = path::lastComponent(url);
    f.ext = path::pathExtension(f.name);
    std::transform(f.ext.begin(), f.ext.end(), f.ext.begin(), ::tolower);
    f.dateCreated = created;
    return f;
}

// Keeps the group's order, so comparing the result checks the order as well.
std::vector<std::string> names(const DuplicateGroup& g) {
    std::vector<std::string> out;
    for (const auto& f : g.files)
        out.push_back(f.name);
    return out;
}

std::string big(size_t n, char fill = 'x') {
    return std::string(n, fill);
}

} // namespace

class DuplicatesTest : public ::testing::Test {
  protected:
    TempDir home;
    ScopedEnv env{"HOME", home.path()};
    // Not constant: some tests point it at another folder before they search.
    std::string root = home / "Downloads";
    std::vector<std::string> reports;
    int cancelAfter = -1; // answers true from this call on
    int cancelCalls = 0;

    void SetUp() override { makeDirs(root); }

    // With cancelAfter at -1 the callback answers false and does not count. With 2, the first two
    // questions get false and the third gets true, because the count is compared before it is
    // raised.
    std::vector<DuplicateGroup> find(bool recursive = true, std::int64_t minSize = 1,
                                     IgnoreList ignore = {}) {
        reports.clear();
        cancelCalls = 0;
        return Duplicates::find(
            root, recursive, minSize, ignore, [this](const std::string& s) { reports.push_back(s); },
            [this] { return cancelAfter >= 0 && cancelCalls++ >= cancelAfter; });
    }
    std::vector<std::string> comparing() const {
        std::vector<std::string> out;
        for (const auto& r : reports)
            if (r.starts_with("Comparing ")) out.push_back(r);
        return out;
    }
};

TEST_F(DuplicatesTest, NothingToCompareReportsOnlyTheListing) {
    EXPECT_TRUE(find().empty());
    EXPECT_EQ(reports, std::vector<std::string>{"Listing files…"});
    // One byte and two bytes: files of different size cannot be equal, so neither is compared.
    writeFile(root + "/a.txt", "1");
    writeFile(root + "/b.txt", "22");
    EXPECT_TRUE(find().empty());
    EXPECT_EQ(reports, std::vector<std::string>{"Listing files…"});
}

TEST_F(DuplicatesTest, ReportsEveryComparedFileInOrderAndGroupsIdenticalOnes) {
    // Both are 4 bytes long, so they have to be compared although they end up in no group.
    writeFile(root + "/a.txt", "same");
    writeFile(root + "/b.txt", "diff");
    EXPECT_TRUE(find().empty());
    ASSERT_EQ(comparing().size(), 2u);
    // A set, because the numbers must come in order while either file may be first.
    std::set<std::string> seen;
    for (int i = 0; i < 2; ++i) {
        const std::string prefix = "Comparing " + std::to_string(i + 1) + " of 2: ";
        ASSERT_TRUE(comparing()[i].starts_with(prefix)) << comparing()[i];
        seen.insert(comparing()[i].substr(prefix.size()));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a.txt", "b.txt"}));

    writeFile(root + "/c.txt", "same");
    writeFile(root + "/sub/d.txt", "same");
    auto groups = find();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(comparing().size(), 4u);
    EXPECT_TRUE(comparing().back().starts_with("Comparing 4 of 4: "));
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"})); // by path
    EXPECT_EQ(groups[0].hash, Hashing::sha256(Bytes{'s', 'a', 'm', 'e'}));
    EXPECT_EQ(groups[0].id(), groups[0].hash);
    EXPECT_EQ(groups[0].size, 4);
    // Three files of 4 bytes with one kept leave 2 × 4 = 8 bytes to gain.
    EXPECT_EQ(groups[0].wasted(), 8);
    EXPECT_EQ(groups[0].keep, 0);
}

TEST_F(DuplicatesTest, LargerWasteComesFirstAndOnlyWholeContentDecides) {
    const std::string body = big(300 * 1024);
    // The three variants have the size of the original and differ in one byte each, so neither the
    // size nor a look at one part of the file can tell them all apart.
    std::string middle = body;
    middle[150 * 1024] = 'y'; // same first and last blocks as `body`
    std::string last = body;
    last.back() = 'z';
    std::string first = body;
    first.front() = 'w';
    writeFile(root + "/big1.bin", body);
    writeFile(root + "/big2.bin", body);
    writeFile(root + "/middle.bin", middle);
    writeFile(root + "/last.bin", last);
    writeFile(root + "/first.bin", first);
    writeFile(root + "/small1.txt", "tiny");
    writeFile(root + "/small2.txt", "tiny");
    writeFile(root + "/small3.txt", "tiny");
    auto groups = find();
    // The pair of large files wastes 307,200 bytes and the three small ones 2 × 4 = 8, which
    // settles the order.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"big1.bin", "big2.bin"}));
    EXPECT_EQ(groups[0].hash, *Hashing::sha256(root + "/big1.bin"));
    EXPECT_EQ(names(groups[1]), (std::vector<std::string>{"small1.txt", "small2.txt", "small3.txt"}));
    // Five files share the large size and three the small one, so all eight are compared.
    EXPECT_EQ(comparing().size(), 8u);
}

TEST_F(DuplicatesTest, EmptyFilesNeedAZeroMinimumAndWasteNothing) {
    writeFile(root + "/e1");
    writeFile(root + "/e2");
    EXPECT_TRUE(find(true, 1).empty());
    auto groups = find(true, 0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].wasted(), 0);
    writeFile(root + "/big", big(100));
    writeFile(root + "/big2", big(100));
    // The files of 100 bytes and the empty ones are all below the minimum of 101.
    EXPECT_EQ(find(true, 101).size(), 0u);
}

TEST_F(DuplicatesTest, AFileThatCannotBeReadIsLeftOutButStillCounted) {
    writeFile(root + "/a", "");
    writeFile(root + "/b", "");
    // The pipe has size 0 like the two empty files, so it is taken for comparison and counted as
    // the third. Opening a pipe for reading normally waits for a writer, so the search must not
    // get stuck on it.
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
    auto groups = find(true, 0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(comparing().size(), 3u);
}

TEST_F(DuplicatesTest, HardLinksAreOneFile) {
    writeFile(root + "/a.bin", "content");
    // Both names lead to the same data on disk, so removing one of them would free no space.
    ASSERT_EQ(::link((root + "/a.bin").c_str(), (root + "/a-link.bin").c_str()), 0);
    EXPECT_TRUE(find().empty()) << "two names of one file are no duplicates";
    EXPECT_TRUE(comparing().empty());

    writeFile(root + "/sub/copy.bin", "content");
    auto groups = find();
    ASSERT_EQ(groups.size(), 1u);
    // A true copy makes a group of two: the linked names still count as one file. The waste is one
    // copy of 7 bytes.
    EXPECT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(groups[0].wasted(), 7);
}

TEST_F(DuplicatesTest, SkipsLinksHiddenItemsPackagesIgnoredFoldersAndSubfoldersWhenFlat) {
    // All these files have the same three bytes, so any that slipped through would form a group
    // with keep.txt.
    writeFile(root + "/keep.txt", "dup");
    writeFile(root + "/.hidden.txt", "dup");
    writeFile(root + "/.hiddenDir/x.txt", "dup");
    writeFile(root + "/Thing.app/Contents/x.txt", "dup");
    writeFile(root + "/ignored/x.txt", "dup");
    writeFile(root + "/.DS_Store", "dup");
    ASSERT_EQ(::symlink((root + "/keep.txt").c_str(), (root + "/link.txt").c_str()), 0);
    IgnoreList ignore{{root + "/ignored"}};
    EXPECT_TRUE(find(true, 1, ignore).empty());
    EXPECT_TRUE(comparing().empty());

    writeFile(root + "/sub/deep.txt", "dup");
    EXPECT_TRUE(find(false, 1, ignore).empty()) << "a flat search never sees subfolders";
    auto groups = find(true, 1, ignore);
    ASSERT_EQ(groups.size(), 1u);
    // Sorted by the whole path, in which "/keep.txt" comes before "/sub/deep.txt".
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"keep.txt", "deep.txt"}));
}

TEST_F(DuplicatesTest, CancellingGivesNothingAndStopsReporting) {
    // Six folders with one file each make the 12 entries that the second search counts on.
    for (int i = 0; i < 6; ++i)
        writeFile(root + "/d" + std::to_string(i) + "/f.bin", big(40 * 1024));
    cancelAfter = 2; // during the listing
    EXPECT_TRUE(find().empty());
    EXPECT_EQ(reports, std::vector<std::string>{"Listing files…"});

    // The listing asks once per entry (12); then hashing is asked before each file.
    cancelAfter = 12 + 3;
    EXPECT_TRUE(find().empty());
    // Questions 1 to 12 belong to the listing, 13 to 15 let three files through, and the 16th is
    // answered with true.
    EXPECT_EQ(comparing().size(), 3u);
    cancelAfter = -1;
    EXPECT_EQ(find().size(), 1u);
}

TEST_F(DuplicatesTest, ProtectedFoldersThrowBeforeAnyReportAndFlatListingErrorsPassOn) {
    try {
        (void)Duplicates::find(
            "/usr", true, 1, {}, [this](const std::string& s) { reports.push_back(s); },
            [] { return false; });
        FAIL() << "a protected folder was searched";
    } catch (const SorvError& e) {
        EXPECT_EQ(e.code(), SorvError::Code::protectedFolder);
    }
    // Not even the report about listing files may come before the refusal.
    EXPECT_TRUE(reports.empty());

    root = home / "missing";
    // A recursive search treats a missing folder as one without files, while a flat one throws.
    EXPECT_TRUE(find(true).empty());
    EXPECT_THROW((void)find(false), FileError);
}

TEST(DuplicatesKeeperTest, LooksLikeCopy) {
    // The extension plays no part. The bare name "copy" is no sign of a copy, and a number at the
    // end counts after a space but not after an underscore; a sign before the digits is accepted.
    // The number with twenty nines does not fit into 64 bits and must give false.
    struct Row {
        const char* name;
        bool copy;
    } rows[] = {
        {"Report copy.pdf", true}, {"Copy of report.pdf", true}, {"report - Copy.pdf", true},
        {"photo (1).jpg", true},   {"photo(2).jpg", true},       {"photo (3)", true},
        {"report 2.pdf", true},    {"IMG 1234.jpg", true},       {"Tax -5.pdf", true},
        {"a b +7", true},          {"photo(4).jpg", false},      {"IMG_1234.jpg", false},
        {"2024.pdf", false},       {"report-copy.pdf", false},   {"Report.pdf", false},
        {"copy.txt", false},       {"notes 2x.txt", false},      {"big 99999999999999999999.bin", false},
        {"COPY OF X", true},       {"trailing 12 .txt", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Duplicates::looksLikeCopy(named("/x/" + std::string(r.name))), r.copy) << r.name;
}

// The criteria apply in turn, each deciding when the ones before it are equal. For an empty list
// the answer is 0, which is no valid index, so a caller has to check for that. In the row with
// accents, "/d/ééé.pdf" has 10 characters but 13 bytes in UTF-8, against 11 of both for
// "/d/abcd.pdf"; counting characters makes the first one shorter.
TEST(DuplicatesKeeperTest, PrefersTheOriginalThenTheOldestThenTheShortestPath) {
    const DateTime old{100}, young{200};
    struct Row {
        const char* what;
        std::vector<FileItem> files;
        int keep;
    } rows[] = {
        {"empty", {}, 0},
        {"the original whatever its date",
         {named("/d/Report copy.pdf", old), named("/d/Report.pdf", young)},
         1},
        {"older wins when both are copies", {named("/d/a copy.pdf", young), named("/d/b copy.pdf", old)}, 1},
        {"older wins when neither is", {named("/d/a.pdf", young), named("/d/b.pdf", old)}, 1},
        {"a missing date loses", {named("/d/a.pdf"), named("/d/b.pdf", young)}, 1},
        {"shorter path with equal dates", {named("/d/sub/a.pdf", old), named("/d/a.pdf", old)}, 1},
        {"shorter path with no dates", {named("/d/sub/a.pdf"), named("/d/a.pdf")}, 1},
        {"characters, not bytes", {named("/d/ééé.pdf"), named("/d/abcd.pdf")}, 0},
        {"path order when all else is equal", {named("/d/a.pdf"), named("/d/b.pdf")}, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Duplicates::suggestedKeeper(r.files), r.keep) << r.what;
}

class DuplicatesRevalidateTest : public DuplicatesTest {
  protected:
    // Hash and size come from the first file, so the contents must be equal and at least one is
    // needed. Tests change or remove files afterwards to make the group out of date.
    DuplicateGroup group(std::vector<std::string> contents, const std::string& prefix) {
        DuplicateGroup g;
        for (size_t i = 0; i < contents.size(); ++i) {
            std::string p = root + "/" + prefix + std::to_string(i) + ".txt";
            writeFile(p, contents[i]);
            g.files.push_back(named(p));
        }
        g.hash = *Hashing::sha256(g.files[0].url);
        g.size = static_cast<std::int64_t>(contents[0].size());
        return g;
    }
};

TEST_F(DuplicatesRevalidateTest, DropsChangedFilesAndGroupsThatLostTheirKeeper) {
    DuplicateGroup intact = group({"same", "same"}, "intact");
    DuplicateGroup keeperChanged = group({"same", "same", "same"}, "kc");
    keeperChanged.keep = 1;
    // Has the length of the old content, so the size cannot reveal the change.
    writeFile(keeperChanged.files[1].url, "SAME");
    DuplicateGroup extraChanged = group({"same", "same", "same"}, "ec");
    extraChanged.keep = 2;
    writeFile(extraChanged.files[0].url, "other");
    DuplicateGroup pairLost = group({"same", "same"}, "pl");
    removeTree(pairLost.files[1].url);
    DuplicateGroup badKeep = group({"same", "same"}, "bk");
    // Outside a group of two, so there is no kept copy to compare with and the whole group goes.
    badKeep.keep = 5;

    auto r = Duplicates::revalidated({intact, keeperChanged, extraChanged, pairLost, badKeep});
    // By group: 2 copies that lost their keeper, 1 changed extra and 1 removed file. The group
    // with the bad index adds nothing.
    EXPECT_EQ(r.dropped, 2 + 1 + 1);
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[0], intact);
    // ec0 was changed and falls out. The kept ec2 moves to the front, which is why its index
    // becomes 0.
    EXPECT_EQ(names(r.groups[1]), (std::vector<std::string>{"ec2.txt", "ec1.txt"})); // kept copy first
    EXPECT_EQ(r.groups[1].keep, 0);
    EXPECT_EQ(r.groups[1].hash, extraChanged.hash);
}

TEST_F(DuplicatesTest, PlanTrashesEveryCopyButTheKeptOne) {
    auto empty = Duplicates::plan({}, root);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.profileName, "Duplicates in Downloads");
    EXPECT_FALSE(empty.profileID);

    // Index 1 keeps b.txt, so a.txt and c.txt become items.
    DuplicateGroup g{"h", 4, {named(root + "/a.txt"), named(root + "/sub/b.txt"), named(root + "/c.txt")}, 1};
    // Two files allow the indexes 0 and 1. With 2 no copy would be kept, so the group must add no
    // items.
    DuplicateGroup outOfRange{"h2", 4, {named(root + "/x.txt"), named(root + "/y.txt")}, 2};
    Plan p = Duplicates::plan({g, outOfRange}, root);
    EXPECT_EQ(p.source, root);
    EXPECT_EQ(p.root, root);
    ASSERT_EQ(p.items.size(), 2u);
    for (const auto& item : p.items) {
        EXPECT_TRUE(item.trash);
        EXPECT_TRUE(item.include);
        EXPECT_EQ(item.ruleID, Duplicates::ruleID());
        EXPECT_EQ(item.ruleName, "Duplicates");
        EXPECT_EQ(item.group, "");
        // Items for the Trash have no destination.
        EXPECT_FALSE(item.moveTo);
        EXPECT_EQ(item.note, "same as “b.txt” in " + Planner::display(root + "/sub", root));
    }
    EXPECT_EQ(p.items[0].item.name, "a.txt");
    EXPECT_EQ(p.items[1].item.name, "c.txt");
    EXPECT_EQ(p.includedCount(), 2);
    // Pinned as text, so that a change of the fixed ID is noticed.
    EXPECT_EQ(Duplicates::ruleID().text(), "3C5E92A7-0000-4000-8000-D0B1E0000001");
}

TEST_F(DuplicatesTest, ACloudFolderIsSearchedLikeAnyOther) {
    root = home / "Dropbox";
    writeFile(root + "/.dropbox", "");
    writeFile(root + "/a.txt", "same");
    writeFile(root + "/b.txt", "same");
    // Makes sure that the folder really counts as a cloud folder, without which the search below
    // would prove nothing.
    ASSERT_EQ(Safety::check(root).verdict, FolderCheck::Verdict::cloud);
    EXPECT_EQ(find().size(), 1u);
}
