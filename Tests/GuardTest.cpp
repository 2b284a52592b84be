/*
 * Puts paths to Guard together with a list of chosen root folders and compares the answer with an
 * exact sentence, or with nullopt where the path is not refused. The fixture builds a temporary
 * home folder and points HOME at it, so rules about the home folder run against known ground while
 * system paths such as /etc are named directly. Static calls to Guard::refusal judge single paths,
 * and a reused Guard::Checker must give the same kind of answers for many. Other tests cover the
 * steps beneath a verdict: resolving links, recognising cloud folders and holding an engine's own
 * data folder.
 */
#include "model/Guard.h"
#include "TestSupport.h"
#include "model/Safety.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {
// These sentences are compared whole, so a change of wording in Guard has to be made here too.
const std::string kTopLevel = "That is a top-level system folder.";
const std::string kOutside = "It is outside your home folder and outside the folders you chose.";
const std::string kSystem = "It is a system folder.";
const std::string kLibrary = "It is in your Library folder, which holds app data, keychains and settings.";
const std::string kAppData = "It is in a folder where apps keep their settings, keyrings and data.";
} // namespace

// Members are built in the order they are declared: the temporary folder first, then the home path
// made from it, then HOME set to that path. Moving homeEnv above home would read a string that
// does not exist yet.
class GuardTest : public ::testing::Test {
  protected:
    TempDir tmp;
    std::string home = tmp / "home";
    ScopedEnv homeEnv{"HOME", home};
    // The XDG variables get no value here, so folders configured for the account running the tests
    // cannot change which paths count as app data.
    ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv state{"XDG_STATE_HOME", std::nullopt};
    ScopedEnv cache{"XDG_CACHE_HOME", std::nullopt};
    void SetUp() override { makeDirs(home + "/Downloads"); }
    std::string h(const std::string& rel) const { return home + "/" + rel; }
};

// Several rows fit more than one reason, and the expected sentence fixes which comes first. /MEDIA
// with no roots is reported as a top-level folder, not as outside the chosen ones, and /etc/passwd
// stays a system path even when the root is "/". Rows in a different letter case, such as
// library/Preferences, show that the comparison ignores case.
TEST_F(GuardTest, RefusalsInOrder) {
    // Part of the table exists on disk and part does not. Old.photoslibrary and music/itunes are
    // never created, so those rows must be decided from the path alone.
    makeDirs(h("Downloads/Tool.app/Contents"));
    makeDirs(h("Downloads/.cache"));
    makeDirs(h("Downloads/Report.pages"));
    makeDirs(h("Library/CloudStorage/Dropbox"));
    makeDirs(h("Library/CloudStorage/.Hidden"));
    makeDirs(h("Pictures/Photo Booth Library"));
    makeDirs(tmp / "elsewhere");
    const std::vector<std::string> downloads{h("Downloads")};
    struct Case {
        std::string path;
        // Choosing a root lifts the "outside" refusal but not the others: .config is refused even
        // when it is itself the root. A cloud folder below Library is accepted when a root covers
        // it, and refused as Library when the root is Downloads.
        std::vector<std::string> roots;
        // nullopt means the path is not refused.
        std::optional<std::string> refusal;
    } cases[] = {
        {"/Users", downloads, kTopLevel},
        {"/volumes", {"/"}, kTopLevel},
        {"/home", {"/"}, kTopLevel},
        {"/MEDIA", {}, kTopLevel},
        {home, {}, kOutside},
        {home, {home}, std::nullopt},
        {tmp / "elsewhere/file.txt", {tmp / "elsewhere"}, std::nullopt},
        {tmp / "elsewhere/file.txt", downloads, kOutside},
        {"/usr/local/share/x", {"/usr/local"}, kSystem},
        {"/proc/1/status", {"/proc"}, kSystem},
        {"/etc/passwd", {"/"}, kSystem},
        {h(".config/autostart/evil.desktop"),
         {home},
         "It is hidden app or system data in your home folder (.config)."},
        {h(".config/x"), {h(".config")}, "It is hidden app or system data in your home folder (.config)."},
        {h("Library/CloudStorage/Dropbox/a.txt"), {h("Library/CloudStorage/Dropbox")}, std::nullopt},
        {h("Library/CloudStorage/Dropbox/a.txt"), downloads, kLibrary},
        {h("Library/CloudStorage/.Hidden/a.txt"), {h("Library/CloudStorage/.Hidden")}, kLibrary},
        {h("library/Preferences/x.plist"), {home}, kLibrary},
        {h("snap/firefox/x"), {home}, kAppData},
        {h("Pictures/Photo Booth Library/Pictures/a.jpg"),
         {home},
         "It belongs to the Photo Booth Library library, which its app manages."},
        {h("music/itunes"), {home}, "It belongs to the iTunes library, which its app manages."},
        {h("Music/iTunesX/a.mp3"), {home}, std::nullopt},
        {h("Downloads/Tool.app/Contents/Info.plist"), downloads,
         "It is inside \u201cTool.app\u201d, and things inside apps and packages are never changed."},
        {h("Downloads/Report.pages/Data/x"), downloads,
         "It is inside \u201cReport.pages\u201d, and things inside apps and packages are never changed."},
        {h("Downloads/.cache/x.bin"), downloads, "It is inside the hidden folder \u201c.cache\u201d."},
        {h("Downloads/.notes"), downloads, std::nullopt},
        {h("Downloads/Old.photoslibrary"), downloads,
         "\u201cOld.photoslibrary\u201d is an app library; moving it would break the app that uses it."},
        {h("Downloads/Report.pages"), downloads, std::nullopt},
        {h("Downloads/a.txt"), downloads, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guard::refusal(c.path, c.roots), c.refusal)
            << c.path << " roots " << testing::PrintToString(c.roots);
}

// One checker judges a folder once for all its items, yet each item's own name still
// counts: an app library, a name right below the home folder, a cloud drive's folder.
TEST_F(GuardTest, ItemsOfOneFolderAreEachJudgedByTheirOwnNameToo) {
    makeDirs(h("Downloads/Tool.app/Contents"));
    // The roots are fixed when the checker is built, and the same object answers for all the paths
    // below.
    Guard::Checker checker({home});
    // The order matters. b.txt follows a refused neighbour in the same folder and must still pass,
    // while x and y share a folder inside a package and must both be refused.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {h("Downloads/a.txt"), std::nullopt},
        {h("Downloads/Old.photoslibrary"),
         "\u201cOld.photoslibrary\u201d is an app library; moving it would break the app that uses it."},
        {h("Downloads/b.txt"), std::nullopt},
        {h("Downloads/Tool.app/Contents/x"),
         "It is inside \u201cTool.app\u201d, and things inside apps and packages are never changed."},
        {h("Downloads/Tool.app/Contents/y"),
         "It is inside \u201cTool.app\u201d, and things inside apps and packages are never changed."},
        {h("notes.txt"), std::nullopt},
        {h(".ssh"), "It is hidden app or system data in your home folder (.ssh)."},
        {h("Library"), kLibrary},
        {h("Music/iTunes"), "It belongs to the iTunes library, which its app manages."},
        {h("Music/Other"), std::nullopt},
        {h("Library/CloudStorage/Drive"), std::nullopt},
        {h("Library/CloudStorage/.cache"), kLibrary},
        {home, std::nullopt},
    };
    // The second round asks again once the checker has seen every folder, so an answer that
    // depended on what was asked before would fail here.
    for (int round = 0; round < 2; ++round)
        for (const auto& [path, expected] : cases)
            EXPECT_EQ(checker.refusal(path), expected) << path;
}

TEST_F(GuardTest, WalkStartsBelowTheChosenRoot) {
    // A root that itself lies inside a package is not refused on that account.
    makeDirs(h("Downloads/Kit.app/Resources"));
    // Kit.app lies above the root, so it does not count. In RefusalsInOrder the root is Downloads
    // and Tool.app lies between root and item, which is refused.
    EXPECT_EQ(Guard::refusal(h("Downloads/Kit.app/Resources/a.png"), {h("Downloads/Kit.app/Resources")}),
              std::nullopt);
}

// A folder named through a link, leading outside the home folder, is the folder it leads
// to: its items are inside it, by either path, and nothing beside it is.
TEST_F(GuardTest, ARootNamedThroughALinkIsTheFolderItLeadsTo) {
    writeFile(tmp / "disk/stuff/a.txt");
    writeFile(tmp / "disk/other.txt");
    ASSERT_EQ(symlink((tmp / "disk/stuff").c_str(), h("stuff").c_str()), 0);
    const std::vector<std::string> roots{h("stuff")};
    // As plain text this path does not begin with the root, home/stuff. It passes only if the root
    // is resolved to disk/stuff before the two are compared.
    EXPECT_EQ(Guard::refusal(tmp / "disk/stuff/a.txt", roots), std::nullopt);
    EXPECT_EQ(Guard::refusal(h("stuff/a.txt"), roots), std::nullopt);
    EXPECT_EQ(Guard::refusal(tmp / "disk/other.txt", roots), kOutside);
}

TEST_F(GuardTest, AppDataFoldersPointedElsewhereAreRefused) {
    makeDirs(tmp / "xdg-config");
    makeDirs(h("Documents/appdata"));
    // The variables change after the fixture has set them, so Guard has to read them when it is
    // asked. A value kept from an earlier test in the same process would make the checks below
    // fail.
    ScopedEnv c("XDG_CONFIG_HOME", tmp / "xdg-config");
    ScopedEnv d("XDG_DATA_HOME", h("Documents/appdata"));
    // The root covers the whole temporary folder, so this refusal comes from the app data rule and
    // not from being outside.
    EXPECT_EQ(Guard::refusal(tmp / "xdg-config/app/x.conf", {tmp.path()}), kAppData);
    EXPECT_EQ(Guard::refusal(h("Documents/appdata/app/db"), {home}), kAppData);
    // A neighbour of the redirected data folder stays usable: the rule covers appdata, not
    // Documents.
    EXPECT_EQ(Guard::refusal(h("Documents/other"), {home}), std::nullopt);
}

TEST_F(GuardTest, AnOpenEnginesDataFolderIsNeverTouched) {
    makeDirs(h("Downloads/data/locks"));
    ASSERT_EQ(symlink(h("Downloads/data").c_str(), h("Downloads/to-data").c_str()), 0);
    const std::vector<std::string> roots{h("Downloads")};
    {
        // The hold lasts as long as this object lives. It is taken through the link, yet the
        // checks below use the real name, so it must apply to the place and not to the spelling.
        const Safety::OwnDataFolder held(h("Downloads/to-data"));
        // The folder itself and the things inside it have separate sentences.
        EXPECT_EQ(Guard::refusal(h("Downloads/data"), roots), Guard::kOwnDataFolder);
        // DATA differs from data in letter case and is refused all the same.
        EXPECT_EQ(Guard::refusal(h("Downloads/DATA/sorvane-files.sqlite-wal"), roots),
                  Guard::kInOwnDataFolder);
        EXPECT_EQ(Guard::refusal(h("Downloads/to-data/locks/new"), roots), Guard::kInOwnDataFolder)
            << "a path through a link to it is judged where it leads";
        // The name merely begins with "data". Matching must stop at a whole path component, or
        // this file would be refused as well.
        EXPECT_EQ(Guard::refusal(h("Downloads/database.pdf"), roots), std::nullopt);
        { const Safety::OwnDataFolder again(h("Downloads/data")); }
        // A second hold on the same folder has just come and gone. Its end must not release the
        // first, so holds have to be counted rather than kept as a plain yes or no.
        EXPECT_EQ(Guard::refusal(h("Downloads/data"), roots), Guard::kOwnDataFolder)
            << "held while any engine on it is open";
    }
    EXPECT_EQ(Guard::refusal(h("Downloads/data"), roots), std::nullopt);
}

TEST_F(GuardTest, FullPathResolvesTheNearestExistingFolderOnly) {
    makeDirs(h("Real"));
    ASSERT_EQ(symlink(h("Real").c_str(), h("Link").c_str()), 0);
    // This link points back at the folder it lies in, so following it would give Real and not
    // Real/last-link.
    ASSERT_EQ(symlink(h("Real").c_str(), h("Real/last-link").c_str()), 0);
    // Link exists and becomes Real; new/deeper/file.txt does not exist and is appended unchanged.
    EXPECT_EQ(Guard::full(h("Link/new/deeper/file.txt")), h("Real/new/deeper/file.txt"));
    // The "." and the pair "x/.." drop out although x does not exist, which leaves Link/file.txt
    // and then Real/file.txt.
    EXPECT_EQ(Guard::full(h("Link/./x/../file.txt")), h("Real/file.txt"));
    EXPECT_EQ(Guard::full(h("Real/last-link")), h("Real/last-link"))
        << "the last component is never followed";
    EXPECT_EQ(Guard::full("/"), "/");

    // A destination reached through a link into a hidden folder is judged where it lands.
    makeDirs(h(".local/share"));
    ASSERT_EQ(symlink(h(".local/share").c_str(), h("Downloads/shared").c_str()), 0);
    EXPECT_EQ(Guard::refusal(h("Downloads/shared/new/file"), {h("Downloads")}),
              "It is hidden app or system data in your home folder (.local).");
}

// The components are counted from the home folder. CloudStorage alone is no cloud area: a third
// component is needed, and it may not start with a dot. Below Mobile Documents,
// com~apple~CloudDocs is accepted and another app's container is not.
TEST_F(GuardTest, CloudArea) {
    struct Case {
        std::vector<std::string> components;
        bool cloud;
    } cases[] = {
        {{"Library", "CloudStorage", "Dropbox"}, true},
        {{"Library", "cloudstorage", "GoogleDrive-me", "x"}, true},
        {{"Library", "CloudStorage", ".Trash"}, false},
        {{"Library", "CloudStorage"}, false},
        {{"Library", "Mobile Documents", "com~apple~CloudDocs"}, true},
        {{"Library", "Mobile Documents", "iCloud~app"}, false},
        {{"Library", "Caches", "x"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guard::cloudArea(c.components), c.cloud) << testing::PrintToString(c.components);
}

TEST_F(GuardTest, TheDemoFolderIsNoSystemOrAppData) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    const std::string demo = h(".cache/Sorvane Files/Sorvane File Demo");
    makeDirs(demo);
    EXPECT_EQ(Guard::refusal(demo + "/Images/a.jpg", {demo}), std::nullopt);
    // The exact sentence is left open here; what counts is that a neighbour in .cache gains
    // nothing from the demo folder being chosen.
    EXPECT_NE(Guard::refusal(h(".cache/other/a.jpg"), {demo}), std::nullopt);
    // This replaces the absent value set at the top of the test, so the same demo folder name is
    // now judged below a runtime folder.
    ScopedEnv elsewhere("XDG_RUNTIME_DIR", std::string("/run/user/4242"));
    EXPECT_EQ(
        Guard::refusal("/run/user/4242/Sorvane File Demo/Images/a.jpg", {"/run/user/4242/Sorvane File Demo"}),
        std::nullopt);
    // Beside the demo folder the answer is "outside", not "system folder", so the runtime folder
    // itself is not treated as a system path.
    EXPECT_EQ(Guard::refusal("/run/user/4242/elsewhere/a.jpg", {"/run/user/4242/Sorvane File Demo"}),
              kOutside);
}
