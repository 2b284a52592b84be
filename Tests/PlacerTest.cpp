/*
 * Tests how the Placer decides where an item goes: a candidate with a target folder and name comes
 * back as a plan item, a refusal with its reason, or "in place". The fixture builds real files
 * under a temporary home, and outcomeText turns the answer into one line to compare. A Placer
 * remembers the names it has given out, so the order of calls on one object matters: some tests
 * build on earlier answers, others take a new Placer for each case to start clean.
 */
#include "engine/Placer.h"
#include "model/FileItem.h"
#include "model/Paths.h"
#include "values/PathText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Sets access and modification time alike, in whole seconds. NOFOLLOW changes a link's own time
// and not that of its target. A failed ASSERT leaves this helper only; the calling test goes on.
void setModified(const std::string& p, double unixSeconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The text holds the last part of the move target and not its folder, so tests about folders
// compare moveTo itself. A bare "planned" means there is work to do but no move, for example just
// tags or a copy.
std::string outcomeText(const Placer::Outcome& o) {
    if (auto* p = std::get_if<PlanItem>(&o)) {
        std::string s = "planned";
        if (p->moveTo) s += " " + path::lastComponent(*p->moveTo);
        if (p->replaces) s += " replacing";
        if (p->note) s += " (" + *p->note + ")";
        return s;
    }
    if (auto* r = std::get_if<Placer::Refused>(&o)) return "refused: " + r->reason;
    return "in place";
}

class PlacerTest : public ::testing::Test {
  protected:
    TempDir home;
    // HOME points to the temporary folder, which is why a path in it can be shown with "~" further
    // down. `home` has to be declared first, as this member and `root` are both built from it.
    ScopedEnv homeEnv{"HOME", home.path()};
    std::string root = home / "Downloads";

    void SetUp() override { makeDirs(root); }

    // Trash is off here, yet with `automatic` false a replacement is still planned. A test that
    // needs the case without Trash therefore just sets `automatic`.
    Placer::Settings settings(ClashPolicy policy = ClashPolicy::keepBoth) {
        return {.root = root,
                .onClash = policy,
                .automatic = false,
                .allowTrash = false,
                .protectionRoots = {root},
                .cantMove = {}};
    }

    // A real item on disk, modified at `modified` (seconds since 1970).
    FileItem file(const std::string& rel, double modified = 1'700'000'000) {
        const std::string p = root + "/" + rel;
        writeFile(p, "content");
        // The time is set after writing, which would change it, and before reading, so that the
        // FileItem carries it.
        setModified(p, modified);
        return *FileItem::read(p);
    }

    // An empty folder means `root` itself and an empty name the item's own. `placing` is true
    // here; tests that want only tags, copies or archives set it to false afterwards.
    Placer::Candidate moving(const FileItem& item, const std::string& folderRel, std::string name = {}) {
        Placer::Candidate c;
        c.item.item = item;
        c.item.ruleName = "Rule";
        c.targetFolder = folderRel.empty() ? root : root + "/" + folderRel;
        c.name = name.empty() ? item.name : name;
        c.placing = true;
        return c;
    }
};

// How each clash policy handles each kind of name already taken.
TEST_F(PlacerTest, ClashPoliciesAgainstEachSituation) {
    enum class Situation {
        reservedInPlan,
        olderOnDisk,
        newerOnDisk,
        folderInTheWay,
        olderPipeInTheWay,
        automaticWithoutTrash,
        noDate,
        danglingLink, // a link to nothing still holds its name
    };
    struct Case {
        Situation situation;
        ClashPolicy policy;
        std::string expected;
    };
    // "{F}" stands for the case's target folder as the plan shows it.
    const std::string renamed = "planned a 2.txt (renamed to \u201ca 2.txt\u201d to keep both)";
    const std::string named = "refused: An item named \u201ca.txt\u201d is already in \u201c{F}\u201d";
    const std::string newer = "refused: A newer or equal \u201ca.txt\u201d is already in \u201c{F}\u201d";
    const std::string replaced =
        "planned a.txt replacing (replaces an older \u201ca.txt\u201d (it goes to the Trash))";
    // keepBoth renames in each of its rows and skip refuses in each of its own. With
    // replaceIfOlder the result depends on what holds the name: an older file is replaced, a
    // folder or a file not known to be older leads to a refusal, and a reserved name, a pipe or
    // missing Trash leads to a rename.
    const Case cases[] = {
        {Situation::reservedInPlan, ClashPolicy::keepBoth, renamed},
        {Situation::reservedInPlan, ClashPolicy::skip, named},
        {Situation::reservedInPlan, ClashPolicy::replaceIfOlder, renamed},
        {Situation::olderOnDisk, ClashPolicy::keepBoth, renamed},
        {Situation::olderOnDisk, ClashPolicy::skip, named},
        {Situation::olderOnDisk, ClashPolicy::replaceIfOlder, replaced},
        {Situation::newerOnDisk, ClashPolicy::keepBoth, renamed},
        {Situation::newerOnDisk, ClashPolicy::replaceIfOlder, newer},
        {Situation::folderInTheWay, ClashPolicy::keepBoth, renamed},
        {Situation::folderInTheWay, ClashPolicy::replaceIfOlder, newer},
        {Situation::olderPipeInTheWay, ClashPolicy::replaceIfOlder, renamed},
        {Situation::automaticWithoutTrash, ClashPolicy::replaceIfOlder, renamed},
        {Situation::automaticWithoutTrash, ClashPolicy::skip, named},
        {Situation::noDate, ClashPolicy::replaceIfOlder, newer},
        {Situation::danglingLink, ClashPolicy::keepBoth, renamed},
        {Situation::danglingLink, ClashPolicy::skip, named},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // Its own folder and its own Placer keep files and reserved names of one case out of the
        // next.
        const std::string dir = "case" + std::to_string(n++);
        auto s = settings(c.policy);
        s.automatic = c.situation == Situation::automaticWithoutTrash;
        Placer placer(s);
        const std::string dest = dir + "/Dest";
        makeDirs(root + "/" + dest);
        // This date is the yardstick: 1,600,000,000 on disk is older, 1,700,000,000 is equal.
        FileItem item = file(dir + "/in/a.txt", 1'700'000'000);
        switch (c.situation) {
        case Situation::reservedInPlan: {
            // The item that takes the name is dated later than the one under test, so comparing
            // dates would refuse it. The rename expected for replaceIfOlder shows that a reserved
            // name is not judged by date.
            auto first = placer.place(moving(file(dir + "/other/a.txt", 1'800'000'000), dest));
            ASSERT_EQ(outcomeText(first), "planned a.txt");
            break;
        }
        // Both have the same older file on disk and differ only in `automatic`, set above: one
        // replaces it, the other renames.
        case Situation::olderOnDisk:
        case Situation::automaticWithoutTrash:
            file(dest + "/a.txt", 1'600'000'000);
            break;
        case Situation::newerOnDisk:
            file(dest + "/a.txt", 1'700'000'000); // equal counts as newer
            break;
        // The folder is made older on purpose. It is still not replaced, so the refusal does not
        // come from its date.
        case Situation::folderInTheWay:
            makeDirs(root + "/" + dest + "/a.txt");
            setModified(root + "/" + dest + "/a.txt", 1'600'000'000);
            break;
        case Situation::olderPipeInTheWay: // a program expects it there: never trashed
            ASSERT_EQ(mkfifo((root + "/" + dest + "/a.txt").c_str(), 0600), 0);
            setModified(root + "/" + dest + "/a.txt", 1'600'000'000);
            break;
        // The file on disk is older, but the item has no date to compare with, and without proof
        // of that nothing is replaced.
        case Situation::noDate:
            file(dest + "/a.txt", 1'600'000'000);
            item.dateModified.reset();
            break;
        case Situation::danglingLink:
            // Looking through the link finds nothing, so the name is seen as taken only if the
            // link itself is looked at.
            ASSERT_EQ(symlink("nowhere", (root + "/" + dest + "/a.txt").c_str()), 0);
            break;
        }
        std::string expected = c.expected;
        // The plan shows the folder relative to the root: for the second case {F} becomes
        // "case1/Dest". The 3 is the length of "{F}".
        if (auto at = expected.find("{F}"); at != std::string::npos) expected.replace(at, 3, dest);
        EXPECT_EQ(outcomeText(placer.place(moving(item, dest))), expected);
    }
}

// An item the build spares (one the tidy acts on, or one that must not be touched) is never
// the one a newer item replaces; it keeps both, as for a name already given in the plan.
TEST_F(PlacerTest, ReplacingIfOlderSparesItemsOfTheSameTidy) {
    (void)file("Docs/a.txt", 1'600'000'000);
    const FileItem newer = file("a.txt", 1'700'000'000);
    // Without spare the older Docs/a.txt would be replaced, as the table above expects for
    // olderOnDisk.
    Placer placer(settings(ClashPolicy::replaceIfOlder));
    placer.spare(root + "/docs/A.txt"); // keys ignore letter case, as reservations do
    EXPECT_EQ(outcomeText(placer.place(moving(newer, "Docs"))),
              "planned a 2.txt (renamed to \u201ca 2.txt\u201d to keep both)");
}

TEST_F(PlacerTest, NumbersNamesPastWhatIsTakenOnDiskAndInThePlan) {
    makeDirs(root + "/T");
    writeFile(root + "/T/a.txt");
    writeFile(root + "/T/a 2.txt");
    Placer placer(settings());
    // The rows depend on each other, since one Placer takes them in this order. The number goes
    // before the last extension, so archive.tar.gz becomes "archive.tar 2.gz". A number already in
    // the name is not counted on: "A 3" becomes "A 3 2" and not "A 4".
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a.txt", "a 3.txt"},
        {"a.txt", "a 4.txt"}, // a 3.txt is now reserved by the item before
        {"Notes", "Notes"},
        {"Notes", "Notes 2"},
        {"archive.tar.gz", "archive.tar.gz"},
        {"archive.tar.gz", "archive.tar 2.gz"},
        {"A 3.TXT", "A 3 2.TXT"}, // reserved names ignore letter case: "a 3.txt" is held
    };
    int n = 0;
    for (const auto& c : cases) {
        // A source folder for each row keeps the items apart, so names can clash only in T.
        const FileItem item = file("src" + std::to_string(n++) + "/" + c.name);
        const auto o = placer.place(moving(item, "T"));
        ASSERT_TRUE(std::holds_alternative<PlanItem>(o)) << outcomeText(o);
        EXPECT_EQ(path::lastComponent(*std::get<PlanItem>(o).moveTo), c.expected) << c.name;
    }
}

TEST_F(PlacerTest, KeepingBothMayAnswerTheItemsOwnNumberedName) {
    writeFile(root + "/report.pdf");
    const FileItem numbered = file("report 2.pdf");
    // Another item first makes the folder's numbering known.
    Placer placer(settings());
    // report.pdf and report 2.pdf are on disk, so the first free number is 3.
    ASSERT_EQ(outcomeText(placer.place(moving(file("x/report.pdf"), ""))),
              "planned report 3.pdf (renamed to \u201creport 3.pdf\u201d to keep both)");
    // The wanted report.pdf is taken and the next choice, report 2.pdf, is the item's own file.
    // That does not count as taken by another, even though the numbering has already reached 3.
    EXPECT_EQ(outcomeText(placer.place(moving(numbered, "", "report.pdf"))),
              "planned report 2.pdf (renamed to \u201creport 2.pdf\u201d to keep both)");

    Placer fresh(settings());
    // The same answer has to come when no earlier item has set the numbering going.
    EXPECT_EQ(outcomeText(fresh.place(moving(numbered, "", "report.pdf"))),
              "planned report 2.pdf (renamed to \u201creport 2.pdf\u201d to keep both)");
}

TEST_F(PlacerTest, ManySameNamedItemsIntoOneFolderAreNumberedInOrder) {
    makeDirs(root + "/Photos");
    Placer placer(settings());
    for (int i = 1; i <= 300; ++i) {
        // Filled in by hand and not written to disk, as are the other 299, so the numbers come
        // from the names reserved in the plan alone. Item 1 keeps IMG.jpg and item 2 becomes "IMG
        // 2.jpg"; there is no "IMG 1.jpg".
        FileItem item;
        item.url = root + "/cam" + std::to_string(i) + "/IMG.jpg";
        item.name = "IMG.jpg";
        item.ext = "jpg";
        const auto o = placer.place(moving(item, "Photos"));
        ASSERT_TRUE(std::holds_alternative<PlanItem>(o)) << outcomeText(o);
        EXPECT_EQ(path::lastComponent(*std::get<PlanItem>(o).moveTo),
                  i == 1 ? std::string("IMG.jpg") : "IMG " + std::to_string(i) + ".jpg");
    }
}

TEST_F(PlacerTest, AnItemAlreadyAtItsTargetIsInPlaceAndACaseChangeIsPlanned) {
    const FileItem item = file("Report.pdf");
    Placer placer(settings());
    EXPECT_EQ(outcomeText(placer.place(moving(item, ""))), "in place");
    // A change of case in the same folder is real work. Where the file system ignores case, the
    // new name would find the item itself, which is no clash.
    EXPECT_EQ(outcomeText(placer.place(moving(item, "", "report.pdf"))), "planned report.pdf");

    auto tagged = moving(item, "");
    tagged.item.addTags = {"Red"};
    // The item stays where it is, but the tag is something to do, so the answer is a plan without
    // a move target.
    EXPECT_EQ(outcomeText(placer.place(tagged)), "planned");
}

// Where the file system keeps letter case, "PDF" and "pdf" are two folders: an item in the
// first sent to the second is not already in place.
TEST_F(PlacerTest, AFolderThatDiffersOnlyInCaseIsAnotherPlace) {
    const FileItem item = file("PDF/a.pdf");
    makeDirs(root + "/pdf");
    struct stat upper {
    }, lower{};
    ASSERT_EQ(stat((root + "/PDF").c_str(), &upper), 0);
    ASSERT_EQ(stat((root + "/pdf").c_str(), &lower), 0);
    // Equal device and inode numbers mean that makeDirs found the first folder again and there are
    // not two to tell apart.
    if (upper.st_dev == lower.st_dev && upper.st_ino == lower.st_ino)
        GTEST_SKIP() << "this file system ignores letter case";
    Placer placer(settings());
    const auto o = placer.place(moving(item, "pdf"));
    ASSERT_TRUE(std::holds_alternative<PlanItem>(o)) << outcomeText(o);
    // Compared as a whole path, since outcomeText would show just "a.pdf" for both folders.
    EXPECT_EQ(std::get<PlanItem>(o).moveTo, root + "/pdf/a.pdf");
    EXPECT_EQ(outcomeText(placer.place(moving(item, "PDF"))), "in place");
}

TEST_F(PlacerTest, ADifferentFileThatDiffersOnlyInCaseIsAClash) {
    const FileItem item = file("Report.pdf");
    // Here the lower-case name belongs to a second file, unlike the plain change of case above, so
    // the skip policy refuses.
    writeFile(root + "/report.pdf", "another file");
    Placer placer(settings(ClashPolicy::skip));
    EXPECT_EQ(outcomeText(placer.place(moving(item, "", "report.pdf"))),
              "refused: An item named \u201creport.pdf\u201d is already in \u201cDownloads\u201d");
}

TEST_F(PlacerTest, NameAndPathLimitsCountUtf8Bytes) {
    Placer placer(settings());
    const std::string e = "\u00e9"; // two bytes
    // Builds a name of exactly `bytes` bytes, four of them for ".txt"; fewer than four would wrap
    // around. For 255 the stem is 125 times é and one x, 251 bytes. For 256 it is 126 times é:
    // just 130 characters with the ending, so a limit counted in characters would let it pass.
    auto nameOf = [&](size_t bytes) {
        std::string s;
        while (s.size() + 2 <= bytes - 4)
            s += e;
        while (s.size() < bytes - 4)
            s += "x";
        return s + ".txt";
    };
    const FileItem item = file("short.txt");
    EXPECT_EQ(nameOf(255).size(), 255u);
    EXPECT_EQ(outcomeText(placer.place(moving(item, "", nameOf(255)))), "planned " + nameOf(255));
    EXPECT_EQ(
        outcomeText(placer.place(moving(item, "", nameOf(256)))),
        "refused: The new name would be longer than Linux allows (255 bytes). Shorten the rename pattern.");

    // A target path of exactly 992 bytes is allowed, 993 is not.
    auto folderFor = [&](size_t total) {
        std::string rel;
        const size_t fixed = root.size() + 1 + item.name.size() + 1; // "/" before the folder and the name
        // One round adds 201 bytes: a folder name of 200, within the 255 allowed for a name, and a
        // slash. Because the comparison is strict, between 1 and 201 bytes are left for the last
        // folder, so the path never ends in an empty part.
        while (rel.size() + 201 + fixed < total)
            rel += std::string(100, 'd') + e + std::string(98, 'd') + "/";
        rel += std::string(total - fixed - rel.size(), 'f');
        return rel;
    };
    const auto ok = placer.place(moving(item, folderFor(992)));
    ASSERT_TRUE(std::holds_alternative<PlanItem>(ok)) << outcomeText(ok);
    EXPECT_EQ(std::get<PlanItem>(ok).moveTo->size(), 992u);
    EXPECT_EQ(outcomeText(placer.place(moving(item, folderFor(993)))),
              "refused: The new location is nested too deeply (paths are limited to 1,024 bytes)");
}

TEST_F(PlacerTest, ANumberedNameMayBeTooLong) {
    const std::string name = std::string(251, 'n') + ".txt"; // 255 bytes
    makeDirs(root + "/T");
    writeFile(root + "/T/" + name);
    Placer placer(settings());
    // The number adds two bytes, " 2", which makes 257. The name is not cut to fit; the item is
    // refused.
    EXPECT_EQ(outcomeText(placer.place(moving(file("src/" + name), "T"))),
              "refused: Keeping both would need a name longer than Linux allows (255 bytes)");
}

TEST_F(PlacerTest, NamesThatWouldLeaveTheFolderKeepTheItemsName) {
    const FileItem item = file("keep.txt");
    // The length of 3 keeps the zero byte in the string; made from the plain literal it would end
    // after "a".
    for (const std::string& bad : std::vector<std::string>{".", "..", "a/b", std::string("a\0b", 3), ""}) {
        // A new Placer for each name, as keep.txt would otherwise be reserved from the round
        // before and get a number.
        Placer placer(settings());
        const auto o = placer.place(moving(item, "Sub", bad));
        ASSERT_TRUE(std::holds_alternative<PlanItem>(o)) << outcomeText(o);
        EXPECT_EQ(*std::get<PlanItem>(o).moveTo, root + "/Sub/keep.txt");
    }
}

TEST_F(PlacerTest, AFolderCannotGoIntoItself) {
    makeDirs(root + "/Box");
    const FileItem box = *FileItem::read(root + "/Box");
    Placer placer(settings());
    EXPECT_EQ(outcomeText(placer.place(moving(box, "Box/Inner"))),
              "refused: A folder can\u2019t be moved into itself");
    // A file may go into a folder whose name starts with the file's name.
    const FileItem file1 = file("Box.txt");
    // The target path begins with the text of the item's own path, so a plain prefix comparison
    // would take it for a move into itself.
    EXPECT_EQ(outcomeText(placer.place(moving(file1, "Box.txt folder"))), "planned Box.txt");
}

TEST_F(PlacerTest, ARefusedDestinationIsCheckedOnceAndRefusesCopiesToo) {
    Placer placer(settings());
    const std::string outside = "/usr/share/sorvane-test-nowhere";
    for (int i = 0; i < 5; ++i) {
        auto c = moving(file("many/f" + std::to_string(i) + ".txt"), "");
        // Set directly, because moving() builds folders below the root only.
        c.targetFolder = outside;
        const auto o = placer.place(c);
        ASSERT_TRUE(std::holds_alternative<Placer::Refused>(o));
        EXPECT_TRUE(std::get<Placer::Refused>(o).reason.starts_with("The destination isn\u2019t allowed: "));
    }
    // Five items went to one folder and it was checked once: the refusal is remembered for the
    // folder.
    EXPECT_EQ(placer.destinationChecks(), 1u);

    // A copy into a refused folder refuses the whole item, and its move target stays held.
    auto c = moving(file("one/x.txt"), "Docs");
    c.item.copyTo = outside + "/x.txt";
    const auto o = placer.place(c);
    ASSERT_TRUE(std::holds_alternative<Placer::Refused>(o));
    EXPECT_TRUE(std::get<Placer::Refused>(o).reason.starts_with("The copy destination isn\u2019t allowed: "));
    // The refused item had already reserved Docs/x.txt and the name is not given back, so this one
    // gets number 2.
    EXPECT_EQ(outcomeText(placer.place(moving(file("two/x.txt"), "Docs"))),
              "planned x 2.txt (renamed to \u201cx 2.txt\u201d to keep both)");
}

// Copies and archives are made from the folder where it is: one inside the folder itself
// would have to contain its own copy, or be read while it is written.
TEST_F(PlacerTest, AFolderIsNeverCopiedOrZippedIntoItself) {
    makeDirs(root + "/Proj");
    writeFile(root + "/Proj/notes.txt", "x");
    const FileItem proj = *FileItem::read(root + "/Proj");
    const std::string copyRefused =
        "refused: The copy destination isn\u2019t allowed: a folder can\u2019t be copied into itself";
    const std::string zipRefused =
        "refused: The ZIP destination isn\u2019t allowed: a folder can\u2019t be zipped into itself";
    // The first two rows put the copy at different depths inside the folder, the third does the
    // same for the archive. The last shows that "Projects" is not taken for "Proj" although it
    // begins with the same letters.
    const struct {
        std::string copyTo, compressTo, expected;
    } cases[] = {
        {"Proj/Backup/Proj", "", copyRefused},
        {"Proj/Proj", "", copyRefused},
        {"", "Proj/Proj.zip", zipRefused},
        {"Projects/Proj", "Proj.zip", "planned"}, // a sibling whose name starts with the folder's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyTo + c.compressTo);
        Placer placer(settings());
        auto candidate = moving(proj, "");
        // No move is asked for, so copy and archive are judged alone and a good result reads as a
        // bare "planned".
        candidate.placing = false;
        if (!c.copyTo.empty()) candidate.item.copyTo = root + "/" + c.copyTo;
        if (!c.compressTo.empty()) candidate.item.compressTo = root + "/" + c.compressTo;
        EXPECT_EQ(outcomeText(placer.place(candidate)), c.expected);
    }
    // A file may be copied beside itself.
    const FileItem doc = file("Proj.txt");
    Placer placer(settings());
    auto candidate = moving(doc, "");
    candidate.placing = false;
    candidate.item.copyTo = root + "/Proj/Proj.txt";
    EXPECT_EQ(outcomeText(placer.place(candidate)), "planned");
}

TEST_F(PlacerTest, CopiesAndArchivesAreAlwaysNumbered) {
    const FileItem item = file("doc.txt");
    // Under skip a move to a taken name would be refused; copies and archives get a number all the
    // same.
    Placer placer(settings(ClashPolicy::skip));
    auto c = moving(item, "");
    c.placing = false;
    c.item.copyTo = root + "/doc.txt"; // the item's own path counts as taken for a copy
    c.item.compressTo = root + "/doc.zip";
    // Written after the Placer was made and still seen, so the disk is looked at when the item is
    // placed.
    writeFile(root + "/doc.zip");
    const auto o = placer.place(c);
    ASSERT_TRUE(std::holds_alternative<PlanItem>(o)) << outcomeText(o);
    EXPECT_EQ(*std::get<PlanItem>(o).copyTo, root + "/doc 2.txt");
    EXPECT_EQ(*std::get<PlanItem>(o).compressTo, root + "/doc 2.zip");
    // The note tells of a renamed move target; numbering a copy or an archive leaves none.
    EXPECT_FALSE(std::get<PlanItem>(o).note);
}

TEST_F(PlacerTest, NoTrashLastTimeRefusesOnlyMovesToAnotherVolume) {
    FileItem item = file("stuck.bin");
    auto s = settings();
    // The list holds canonical paths, with links in the folder part resolved, so an entry has to
    // be made the same way.
    s.cantMove = {Paths::canonical(item.url)};
    Placer placer(s);
    // Same volume: no Trash is needed, so the move is planned.
    EXPECT_EQ(outcomeText(placer.place(moving(item, "Sub"))), "planned stuck.bin");
    // A tag-only rule still tags it.
    auto tagOnly = moving(item, "");
    tagOnly.placing = false;
    tagOnly.item.addTags = {"Blue"};
    EXPECT_EQ(outcomeText(placer.place(tagOnly)), "planned");
    // The same item seen on another volume than its target.
    item.volumeID = "not-this-volume";
    // The invented volume ID differs from that of the target folder, so the test needs no second
    // disk.
    EXPECT_EQ(
        outcomeText(placer.place(moving(item, "Other"))),
        "refused: Couldn\u2019t be moved last time: its disk has no Trash, so moving it to another disk "
        "would mean deleting the original");
}

// Nothing can go into a folder whose place a file (or a dangling link) holds: such items are
// left alone in the plan with a sentence that names what is in the way.
TEST_F(PlacerTest, AFolderWhosePlaceANonFolderHoldsTakesNothing) {
    // Three ways to block a folder: a file in place of the first folder, a file one level further
    // down, and a link that leads nowhere.
    writeFile(root + "/PDFs", "a file named like the kind folder");
    makeDirs(root + "/Images");
    writeFile(root + "/Images/2026", "a file where the year folder goes");
    ASSERT_EQ(symlink((root + "/nowhere").c_str(), (root + "/Documents").c_str()), 0);
    const auto blocked = [](const std::string& name, const std::string& in) {
        return "\u201c" + name + "\u201d in \u201c" + in +
               "\u201d isn\u2019t a folder, so nothing can go into it";
    };
    Placer placer(settings());
    // The refusal names the part that is in the way and the folder it lies in, even when the
    // target goes deeper: PDFs/2026 is blocked by PDFs. For e.txt the move to Text is fine and the
    // copy alone refuses the item. Images/2027 does not exist yet and is allowed, as the file 2026
    // beside it blocks nothing else.
    const struct {
        std::string item, folder, copyFolder, expected;
    } cases[] = {
        {"a.pdf", "PDFs/2026", "", "refused: " + blocked("PDFs", "Downloads")},
        {"b.pdf", "PDFs", "", "refused: " + blocked("PDFs", "Downloads")},
        {"c.jpg", "Images/2026", "", "refused: " + blocked("2026", "Images")},
        {"d.txt", "Documents/2026", "", "refused: " + blocked("Documents", "Downloads")},
        {"e.txt", "Text", "PDFs",
         "refused: The copy destination isn\u2019t allowed: " + blocked("PDFs", "Downloads")},
        {"f.txt", "Images/2027", "", "planned f.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto candidate = moving(file("in/" + c.item), c.folder);
        if (!c.copyFolder.empty()) candidate.item.copyTo = root + "/" + c.copyFolder + "/" + c.item;
        EXPECT_EQ(outcomeText(placer.place(candidate)), c.expected);
    }
}

// A kind folder that is a link to another place: items are planned, checked and shown where
// the link leads, and two ways to one place never share a name.
TEST_F(PlacerTest, AFolderReachedThroughALinkIsWhereItLeads) {
    const std::string elsewhere = home / "Elsewhere";
    makeDirs(elsewhere + "/2026");
    // A relative link is read from the folder it lies in, so this leads from Downloads up to
    // Elsewhere, the same place as the absolute link below.
    ASSERT_EQ(symlink("../Elsewhere", (root + "/PDFs").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "/Papers").c_str()), 0);
    ASSERT_EQ(symlink("/usr/share", (root + "/Shared").c_str()), 0);
    Placer placer(settings());

    const auto first = placer.place(moving(file("one/a.pdf"), "PDFs/2026"));
    ASSERT_TRUE(std::holds_alternative<PlanItem>(first)) << outcomeText(first);
    EXPECT_EQ(*std::get<PlanItem>(first).moveTo, elsewhere + "/2026/a.pdf");
    EXPECT_EQ(std::get<PlanItem>(first).describe(root), "\u2192 ~/Elsewhere/2026");
    // The item goes in through the other link. Its number 2 shows that names are reserved for the
    // real folder and not for the path used to reach it.
    EXPECT_EQ(outcomeText(placer.place(moving(file("two/a.pdf"), "Papers/2026"))),
              "planned a 2.pdf (renamed to \u201ca 2.pdf\u201d to keep both)");
    const auto copy = [&] {
        auto c = moving(file("three/b.pdf"), "");
        c.placing = false;
        // PDFs/new does not exist yet: the link is resolved and the missing rest put behind it.
        c.item.copyTo = root + "/PDFs/new/b.pdf";
        return placer.place(c);
    }();
    ASSERT_TRUE(std::holds_alternative<PlanItem>(copy)) << outcomeText(copy);
    EXPECT_EQ(*std::get<PlanItem>(copy).copyTo, elsewhere + "/new/b.pdf");
    // The link lies in the allowed root, but the place it leads to decides, and that is a system
    // folder.
    EXPECT_EQ(
        outcomeText(placer.place(moving(file("four/c.txt"), "Shared/x"))),
        "refused: The destination isn\u2019t allowed: This is a system folder. Tidying it could stop your "
        "computer or its apps from working.");
}

// A link that holds a relative path moves only where that path still leads to the same place.
TEST_F(PlacerTest, ARelativeLinkMovesOnlyWhereItStillLeadsToTheSamePlace) {
    writeFile(root + "/notes.txt", "n");
    writeFile(root + "/B/x.txt", "x");
    makeDirs(root + "/A");
    makeDirs(root + "/C");
    // Makes the link and reads it as an item of its own, which is what the Placer is to move.
    const auto link = [&](const std::string& rel, const std::string& text) {
        EXPECT_EQ(symlink(text.c_str(), (root + "/" + rel).c_str()), 0) << rel;
        return *FileItem::read(root + "/" + rel);
    };
    const auto broken = [](const std::string& text, const std::string& folder) {
        return "refused: Its relative link \u201c" + text +
               "\u201d wouldn\u2019t lead to the same place from \u201c" + folder +
               "\u201d, so it stays where it is";
    };
    // From A the text ../B/x.txt leads to B/x.txt below the root. From C or New, also one level
    // down, it leads there too; from New/Deeper it would lead to New/B/x.txt, so that move is
    // refused. New does not exist yet and is judged all the same. An absolute link keeps its
    // target wherever it goes, and a new name in the same folder changes nothing about where the
    // link leads.
    const struct {
        FileItem item;
        std::string folder, name, expected;
    } cases[] = {
        {link("notes link", "notes.txt"), "Aliases/2026", "", broken("notes.txt", "Aliases/2026")},
        {link("A/up", "../B/x.txt"), "C", "", "planned up"},
        {link("A/deeper", "../B/x.txt"), "New/Deeper", "", broken("../B/x.txt", "New/Deeper")},
        {link("A/new", "../B/x.txt"), "New", "", "planned new"},
        {link("absolute", root + "/notes.txt"), "Aliases/2026", "", "planned absolute"},
        {link("gone", "missing.txt"), "Aliases/2026", "", "planned gone"}, // leads nowhere from both
        {link("renamed", "notes.txt"), "", "renamed again", "planned renamed again"},
    };
    Placer placer(settings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name);
        EXPECT_EQ(outcomeText(placer.place(moving(c.item, c.folder, c.name))), c.expected);
    }
}

} // namespace
