/*
 * Checks which entries of a profile's source folder Scanner returns as items, which it reports as
 * skipped with a reason and which it merely counts in quietSkipped. Each test builds a tree in a
 * temporary home, scans it and compares all or some of these results, often both flat and
 * recursive, because a subfolder is an item in the first mode and is walked into in the second.
 * The names of output folders and the sort order are also tested directly. Permission cases scan
 * in a helper process and read its printed lines.
 */
#include "engine/Scanner.h"
#include "model/BuiltInRules.h"
#include "model/EngineErrors.h"
#include "model/IgnoreList.h"
#include "model/Profile.h"
#include "values/PathText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Fills in only the kind and the value; the other fields keep their defaults.
RuleAction action(ActionKind kind, std::string value) {
    RuleAction a;
    a.kind = kind;
    a.value = std::move(value);
    return a;
}

Rule ruleWith(std::vector<RuleAction> actions, bool enabled = true) {
    Rule r;
    r.name = "Mine";
    r.enabled = enabled;
    r.actions = std::move(actions);
    return r;
}

// Keeps the order of the items, so comparing with a vector also checks the sorting. Tests that
// don't care about order sort the result first.
std::vector<std::string> names(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.name);
    return out;
}

// Drops the order and the folder of each entry. Two skipped entries with the same name and reason
// become one, so test trees need distinct names.
std::set<std::string> skippedSet(const ScanResult& r) {
    std::set<std::string> out;
    for (const auto& s : r.skipped)
        out.insert(path::lastComponent(s.url) + ": " + s.reason);
    return out;
}

class ScannerTest : public ::testing::Test {
  protected:
    // Must come first: the HOME variable and the downloads path below are both built from it.
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path()};
    // LC_ALL outranks the other locale variables, so the settings of the machine can't alter the
    // results.
    ScopedEnv locale{"LC_ALL", "en_US.UTF-8"};
    std::string downloads = home / "Downloads";

    // Leaves the destination unset, so output folders of the built-in rules are expected inside
    // the source itself. It doesn't create the source folder; each test does that with its own
    // files.
    Profile setup(bool recursive = false) {
        Profile p;
        p.name = "Downloads";
        p.sourcePath = "~/Downloads";
        p.rules = BuiltInRules::all();
        p.options.includeSubfolders = recursive;
        return p;
    }
    ScanResult scan(const Profile& p, std::vector<std::string> ignore = {}) {
        return Scanner::scan(p, IgnoreList(std::move(ignore)));
    }
};

TEST_F(ScannerTest, FlatListingComesInFileManagerOrderWithoutOwnOutputFolders) {
    // The names tell the orders apart: by bytes, "b.pdf" and "file 2.txt" would come after every
    // capital, and "File 10.txt" before "file 2.txt". The expected order ignores letter case and
    // compares digits by their value.
    for (const char* f : {"File 10.txt", "file 2.txt", "File 1.txt", "b.pdf", "A.pdf"})
        writeFile(downloads + "/" + f, "x");
    // Output folders of the built-in rules, in any letter case, and dated output folders.
    for (const char* d : {"images", "INSTALLERS", "Tidied 2026-01-01 at 10.00", "Projects"})
        makeDirs(downloads + "/" + d);
    const auto r = scan(setup());
    EXPECT_EQ(names(r.items), (std::vector<std::string>{"A.pdf", "b.pdf", "File 1.txt", "file 2.txt",
                                                        "File 10.txt", "Projects"}));
    // The three are "images", "INSTALLERS" and the dated folder. They are only counted, so the
    // list of skipped entries stays empty.
    EXPECT_EQ(r.quietSkipped, 3);
    EXPECT_TRUE(r.skipped.empty());
}

TEST_F(ScannerTest, FoldersNamedLikeOutputFoldersAreItemsWhenTheDestinationIsElsewhere) {
    makeDirs(downloads + "/Images");
    makeDirs(downloads + "/Tidied 2026-01-01 at 10.00");
    makeDirs(home / "Sorted");
    auto p = setup();
    // Output now goes outside the source, so a folder here that bears an output name can't be
    // output and is listed like any other.
    p.destinationPath = "~/Sorted";
    const auto r = scan(p);
    EXPECT_EQ(names(r.items), (std::vector<std::string>{"Images", "Tidied 2026-01-01 at 10.00"}));
    EXPECT_EQ(r.quietSkipped, 0);
}

TEST_F(ScannerTest, ADestinationInsideTheSourceIsNeitherListedNorEntered) {
    writeFile(downloads + "/Sorted/Images/old.png", "x");
    writeFile(downloads + "/Sorted/loose.txt", "x");
    writeFile(downloads + "/new.png", "x");
    for (bool recursive : {false, true}) {
        auto p = setup(recursive);
        // Given with a trailing slash, which must not keep the folder from being recognized.
        p.destinationPath = downloads + "/Sorted/";
        const auto r = scan(p);
        EXPECT_EQ(names(r.items), (std::vector<std::string>{"new.png"})) << recursive;
        // One for the folder as a whole, in both modes: its two files add nothing to the count,
        // since the walk never goes in.
        EXPECT_EQ(r.quietSkipped, 1) << recursive;
    }
}

TEST_F(ScannerTest, RecursiveListingPrunesAndReportsFolders) {
    writeFile(downloads + "/top.txt", "x");
    writeFile(downloads + "/Work/deep/report.pdf", "x");
    writeFile(downloads + "/.hidden/secret.txt", "x");
    writeFile(downloads + "/Skipme/inside.txt", "x");
    writeFile(downloads + "/Work/ignored.log", "x");
    writeFile(downloads + "/Images/2026/already.png", "x");
    writeFile(downloads + "/Thing.app/Contents/Info.plist", "x");
    writeFile(downloads + "/Old.photoslibrary/database/photos.db", "x");

    auto p = setup(true);
    auto r = scan(p, {"Skipme", "*.log"});
    auto listed = names(r.items);
    std::sort(listed.begin(), listed.end());
    // A package is one item; the library is reported once and never entered.
    EXPECT_EQ(listed, (std::vector<std::string>{"Thing.app", "report.pdf", "top.txt"}));
    // An ignored file is reported by name, while the ignored folder Skipme is only counted.
    // Nothing inside the photo library appears, because the walk stops at the library itself.
    EXPECT_EQ(skippedSet(r), (std::set<std::string>{"ignored.log: On your ignore list",
                                                    "Old.photoslibrary: App libraries are never moved"}));
    EXPECT_EQ(r.quietSkipped, 3); // the hidden folder, the ignored folder, the output folder

    p.options.skipHiddenFiles = false;
    r = scan(p, {"Skipme", "*.log"});
    listed = names(r.items);
    std::sort(listed.begin(), listed.end());
    // Once hidden files are shown, .hidden is walked into and its file is listed. The folder
    // itself isn't an item, and neither are Work and deep: a recursive scan lists what they hold.
    EXPECT_EQ(listed, (std::vector<std::string>{"Thing.app", "report.pdf", "secret.txt", "top.txt"}));
}

TEST_F(ScannerTest, DownloadsInProgressAreFoundFromTheListingAtAnyDepth) {
    // The partner names are taken from what the listing met, links and ignored names too.
    writeFile(downloads + "/film.mkv", "x");
    writeFile(downloads + "/film.mkv.crdownload", "x");
    writeFile(downloads + "/Work/report.pdf", "x");
    // The partner of report.pdf is the link report.pdf.part made below, not this file, whose own
    // name doesn't mark it as a download.
    writeFile(downloads + "/Work/report.pdf.part.target", "x");
    ASSERT_EQ(symlink("report.pdf.part.target", (downloads + "/Work/report.pdf.part").c_str()), 0);
    writeFile(downloads + "/Work/done.pdf", "x");
    writeFile(downloads + "/done.pdf.download", "x"); // a partner only beside the item counts
    for (bool recursive : {false, true}) {
        // The pattern takes film.mkv.crdownload out of the items, yet film.mkv must still be held
        // back because of it.
        const auto r = scan(setup(recursive), {"*.crdownload"});
        std::set<std::string> downloading;
        for (const auto& s : r.skipped)
            if (s.reason == "Still downloading") downloading.insert(path::lastComponent(s.url));
        // Work/done.pdf is absent although done.pdf.download exists one folder up. The flat scan
        // never enters Work, so only the two names at the top remain.
        if (recursive)
            EXPECT_EQ(downloading, (std::set<std::string>{"film.mkv", "report.pdf", "report.pdf.part",
                                                          "done.pdf.download"}));
        else
            EXPECT_EQ(downloading, (std::set<std::string>{"film.mkv", "done.pdf.download"}));
    }
}

TEST_F(ScannerTest, LinksAreItemsAndNeverFollowed) {
    writeFile(home / "Elsewhere/private.txt", "x");
    makeDirs(downloads);
    // One link leads out of the source and the other back to it. Following them would list
    // private.txt, or walk the same folder again through loop.
    ASSERT_EQ(symlink((home / "Elsewhere").c_str(), (downloads + "/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink(downloads.c_str(), (downloads + "/loop").c_str()), 0);
    for (bool recursive : {false, true}) {
        auto r = scan(setup(recursive));
        auto listed = names(r.items);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"link-to-folder", "loop"})) << recursive;
        for (const auto& item : r.items)
            EXPECT_TRUE(item.isSymlink) << item.name;
    }
    // A source folder given through a link is listed, flat or recursive.
    ASSERT_EQ(symlink((home / "Elsewhere").c_str(), (home / "Via").c_str()), 0);
    // The rule against following links holds for the entries found, not for the source, which the
    // user chose: scanning through Via gives the file in Elsewhere.
    for (bool recursive : {false, true}) {
        auto p = setup(recursive);
        p.sourcePath = "~/Via";
        EXPECT_EQ(names(scan(p).items), (std::vector<std::string>{"private.txt"})) << recursive;
    }
}

TEST_F(ScannerTest, PipesSocketsAndDevicesAreLeftAloneWithAReason) {
    writeFile(downloads + "/a.pdf", "x");
    // The pipe is named like a document, so its type has to be taken from the file system and not
    // from the extension.
    ASSERT_EQ(mkfifo((downloads + "/pipe.pdf").c_str(), 0600), 0);
    makeDirs(downloads + "/Sub");
    ASSERT_EQ(mkfifo((downloads + "/Sub/deeper.pdf").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = downloads + "/app.sock";
    // sun_path is a fixed array and the copy below checks no bounds. The strict comparison also
    // leaves room for the closing zero, which comes from the zeroed struct.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Making a device node needs privileges that a test run may not have, so its case is expected
    // only when the call succeeded.
    const bool device = mknod((downloads + "/null.txt").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    const std::string reason = Scanner::kSpecialFileReason;
    std::set<std::string> expected{"app.sock: " + reason, "pipe.pdf: " + reason};
    if (device) expected.insert("null.txt: " + reason);
    const auto flat = scan(setup());
    // Sub is an item of the flat scan, so the pipe inside it goes unmentioned. The recursive scan
    // below enters Sub instead and reports deeper.pdf.
    EXPECT_EQ(names(flat.items), (std::vector<std::string>{"a.pdf", "Sub"}));
    EXPECT_EQ(skippedSet(flat), expected);

    expected.insert("deeper.pdf: " + reason);
    const auto recursive = scan(setup(true));
    EXPECT_EQ(names(recursive.items), (std::vector<std::string>{"a.pdf"}));
    EXPECT_EQ(skippedSet(recursive), expected);
    close(sock);
}

TEST_F(ScannerTest, NamesThatAreNotUtf8AreLeftAloneWithAReason) {
    makeDirs(downloads);
    // The bytes ff and fe never occur in UTF-8. A hex escape takes in all hex digits that follow
    // it, so here the space ends it.
    const std::string bad = downloads + "/bad\xff name.txt";
    const std::string badFolder = downloads + "/folder\xfe";
    writeFile(bad, "x");
    writeFile(badFolder + "/inside.txt", "x");
    writeFile(downloads + "/good.txt", "x");
    for (bool recursive : {false, true}) {
        const auto r = scan(setup(recursive));
        EXPECT_EQ(names(r.items), (std::vector<std::string>{"good.txt"})) << recursive;
        std::set<std::string> urls;
        for (const auto& s : r.skipped) {
            EXPECT_EQ(s.reason, Scanner::kBadNameReason);
            urls.insert(s.url);
        }
        // Paths come back with their bytes unchanged. The folder is reported once and inside.txt
        // not at all, even by the recursive scan.
        EXPECT_EQ(urls, (std::set<std::string>{bad, badFolder})) << recursive;
    }
}

TEST_F(ScannerTest, ASourceFolderWhosePathIsNotUtf8IsRefusedOnceNotItemByItem) {
    // The bad byte is once in the source folder's own name and once in a parent's. The file in it
    // has a good name, so only the folder's path can be the cause of the refusal.
    for (const std::string& folder : {home / "Down\xffloads", home / "bad\xfe/Downloads"}) {
        writeFile(folder + "/report.pdf", "x");
        for (bool recursive : {false, true}) {
            auto p = setup(recursive);
            p.sourcePath = folder;
            try {
                (void)scan(p);
                // Unlike FAIL, this doesn't leave the test, so the remaining folders and modes are
                // still tried. The path is printed in escaped form because it isn't valid text.
                ADD_FAILURE() << "scanned " << ::testing::PrintToString(folder);
            } catch (const SorvError& e) {
                EXPECT_EQ(e, SorvError::protectedFolder(Scanner::kBadFolderPathMessage));
            }
        }
    }
}

TEST_F(ScannerTest, CancellingReturnsWhatWasListedSoFar) {
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"})
        writeFile(downloads + "/" + f, "x");
    int calls = 0;
    // Calls 1 and 2 return false and let one file in each; call 3 returns true and ends the scan
    // with a normal result instead of an error. Getting exactly a.txt and b.txt also shows that
    // names are sorted before items are taken.
    const auto r = Scanner::scan(setup(), IgnoreList({}), [&] { return ++calls > 2; });
    EXPECT_EQ(names(r.items), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(ScannerTest, AMissingSourceFolderNamesOnlyItsLastComponent) {
    auto p = setup();
    p.sourcePath = "~/Gone";
    try {
        (void)scan(p);
        FAIL() << "no error";
    } catch (const SorvError& e) {
        // The error is compared with the full path, while its message names only "Gone".
        EXPECT_EQ(e, SorvError::missingFolder(home / "Gone"));
        EXPECT_EQ(std::string(e.what()), "The folder \u201cGone\u201d can\u2019t be found. It may have been "
                                         "moved, renamed or disconnected.");
    }
    writeFile(home / "NotAFolder", "x");
    // A path that exists but isn't a folder must fail as well, instead of giving an empty result.
    p.sourcePath = home / "NotAFolder";
    EXPECT_THROW((void)scan(p), SorvError);
}

TEST_F(ScannerTest, OutputFolderNamesComeFromEveryRulesFirstFixedPiece) {
    // Leading blanks and slashes are dropped, then the first path piece counts, in lower case. "~"
    // alone or before a slash means the home, outside the source, so it gives nothing; "~Old" and
    // the "~" in "/~/Kept" are plain names. A first piece of {year} gives nothing, while {kind} is
    // spelled out for each kind: "Sorted {kind}" gives "sorted images" and so on. Of the actions
    // tried, rename and tag make no folder.
    struct Case {
        std::vector<RuleAction> actions;
        std::set<std::string> expected;
    } cases[] = {
        {{action(ActionKind::move, "/Archive/{year}")}, {"archive"}},
        {{action(ActionKind::move, " \t//Invoices ")}, {"invoices"}},
        {{action(ActionKind::move, "~/Documents/{kind}")}, {}},
        {{action(ActionKind::move, "~")}, {}},
        {{action(ActionKind::move, " ~/ ")}, {}},
        {{action(ActionKind::move, "~Old/{year}")}, {"~old"}},
        {{action(ActionKind::move, "/~/Kept")}, {"~"}},
        {{action(ActionKind::move, "{year}/{kind}")}, {}},
        {{action(ActionKind::move, "")}, {}},
        {{action(ActionKind::copy, "Backups"), action(ActionKind::compress, "Zips/old")},
         {"backups", "zips"}},
        {{action(ActionKind::rename, "Renamed"), action(ActionKind::tag, "Tagged")}, {}},
        {{action(ActionKind::move, "{kind}/Old")},
         {"images", "movies", "audio & music", "pdfs", "documents", "code", "archives", "installers", "other",
          "aliases", "folders", "screenshots", "design"}},
        {{action(ActionKind::move, "Sorted {kind}")},
         {"sorted images", "sorted movies", "sorted audio & music", "sorted pdfs", "sorted documents",
          "sorted code", "sorted archives", "sorted installers", "sorted other", "sorted aliases",
          "sorted folders", "sorted screenshots", "sorted design"}},
    };
    for (const auto& c : cases) {
        Profile p;
        p.rules = {ruleWith(c.actions, /*enabled=*/false)}; // disabled rules count too
        // Compared as a set, so neither the order nor a repeated name matters here.
        const auto got = Scanner::outputFolderNames(p);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.expected) << c.actions.front().value;
    }
}

// "~Old" is a folder below the root, where its items land; the next scan must not take
// that folder for an item, nor walk into it.
TEST_F(ScannerTest, AFolderBelowTheRootNamedWithATildeIsLeftOutAsOutputFolder) {
    makeDirs(downloads + "/~Old");
    writeFile(downloads + "/~Old/x.txt", "x");
    writeFile(downloads + "/y.txt", "y");
    for (const bool recursive : {false, true}) {
        SCOPED_TRACE(recursive);
        Profile p = setup(recursive);
        // Replaces the built-in rules, so the one quiet skip below can come only from this rule's
        // folder.
        p.rules = {ruleWith({action(ActionKind::move, "~Old")})};
        const ScanResult r = scan(p);
        EXPECT_EQ(names(r.items), std::vector<std::string>{"y.txt"});
        EXPECT_EQ(r.quietSkipped, 1);
    }
}

TEST_F(ScannerTest, SortsNamesByNumberValueAndKeepsTiesStable) {
    const std::vector<std::string> in{"/x/File 10", "/y/File 2", "/x/file 1",
                                      "/a/Zebra",   "/b/apple",  "/c/File 2"};
    // Only the last component is compared, so Zebra comes last although its folder is /a. The two
    // "File 2" entries tie and keep their input order, /y before /c; sorting by the whole path
    // would swap them.
    EXPECT_EQ(Scanner::sortedByName(in), (std::vector<std::string>{"/b/apple", "/x/file 1", "/y/File 2",
                                                                   "/c/File 2", "/x/File 10", "/a/Zebra"}));
}

// Root reads any folder whatever its mode, so permission cases run in a helper that drops
// to an unprivileged user.
class ScannerPermissionTest : public ::testing::Test {
  protected:
    TempDir top;
    std::string source = top / "Source";
    void SetUp() override {
        writeFile(source + "/a.txt", "x");
        writeFile(source + "/Locked/b.txt", "x");
        writeFile(source + "/Open/c.txt", "x");
        // The helper's user must be able to pass through each folder from the top down and read
        // the files, whatever modes the umask or the temporary folder gave them.
        for (const std::string& d : {top.path(), source, source + "/Open"})
            chmod(d.c_str(), 0755);
        for (const std::string& f : {source + "/a.txt", source + "/Open/c.txt"})
            chmod(f.c_str(), 0644);
        // Has to come after b.txt is written, since an ordinary user can't write into a folder of
        // mode 0.
        chmod((source + "/Locked").c_str(), 0);
    }
    void TearDown() override {
        // Gives both folders back their access, so the tree can be cleared away even when the
        // tests don't run as root. The source is included because one test changes its mode too.
        chmod((source + "/Locked").c_str(), 0755);
        chmod(source.c_str(), 0755);
    }
};

TEST_F(ScannerPermissionTest, AnUnreadableSubfolderIsReportedAndTheWalkGoesOn) {
    const auto r = runProcess(helperPath("scan_unprivileged"), {source, "recursive"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline ends the match at the folder's own path, so a line about something inside Locked
    // wouldn't satisfy it.
    EXPECT_NE(r.out.find("SKIP " + std::string(Scanner::kNoPermissionReason) + "|" + source + "/Locked\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ITEM " + source + "/a.txt\n"), std::string::npos) << r.out;
    // Open follows Locked in name order, so finding its file shows that the failed folder didn't
    // end the walk.
    EXPECT_NE(r.out.find("ITEM " + source + "/Open/c.txt\n"), std::string::npos) << r.out;
}

TEST_F(ScannerPermissionTest, AnUnreadableSourceFolderIsNoAccess) {
    // Set after SetUp, which left the folder readable. Others keep only the right to pass through,
    // so the folder is found but its listing fails, which must give a different error from a
    // missing folder.
    chmod(source.c_str(), 0311); // may be entered, not listed
    const auto r = runProcess(helperPath("scan_unprivileged"), {source});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared: one error line and no items. The helper still exits with 0, so
    // a nonzero status above would mean that the helper itself failed.
    EXPECT_EQ(r.out, "ERROR " + std::string(SorvError::noAccess(source).what()) + "\n");
}

} // namespace
