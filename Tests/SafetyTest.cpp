/*
 * Checks which folders may be tidied, which only bring a warning and which are refused, and why a
 * single item is skipped. The fixture points HOME at a temporary folder and clears the XDG
 * variables, so verdicts on folders in the home rest on the tree each test builds. Folder checks
 * go from a path to a FolderCheck holding a verdict and its text; skip reasons come from a
 * FileItem read from disk together with a SorvOptions. Some tests also depend on objects whose
 * lifetime changes the answers, so the scopes in them matter.
 */
#include "model/Safety.h"
#include "TestSupport.h"
#include "model/FileItem.h"
#include "model/Profile.h"
#include "platform/CloudDrives.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {
// These texts are written out here instead of being taken from Safety, so a change of wording
// there fails the tests.
const std::string kAppData =
    "This folder holds app and system data. Tidying it could stop apps from working.";
const std::string kSystem =
    "This is a system folder. Tidying it could stop your computer or its apps from working.";
const std::string kHome =
    "Your whole home folder can\u2019t be tidied: it holds your settings and app data in hidden folders. "
    "Choose a folder inside it, such as Downloads or Desktop.";
// Applies to Library/CloudStorage itself. A drive inside it, such as Library/CloudStorage/Dropbox,
// gets the warning below instead of a refusal.
const std::string kDrivesHolder =
    "This is the folder that holds your cloud drives. Choose a folder inside one of them.";
const std::string kInDrive =
    "This folder is in a cloud drive. Anything moved here is also moved on your other devices, "
    "and files that are only in the cloud are skipped.";
// Expected where a marker file in the folder or above it shows the syncing, as .dropbox does for
// Dropbox/Work. The text above is for drives known by their place under Library.
const std::string kSynced =
    "This folder syncs with a cloud service. Anything moved here is also moved on your other "
    "devices.";
// The name is the folder's last component without a trailing slash, so "/mnt/" gives "mnt"; the
// root has none and stays "/".
std::string holds(const std::string& name) {
    return "\u201c" + name +
           "\u201d holds other people\u2019s or the system\u2019s folders. Choose a folder inside it "
           "instead.";
}
// The name is that of the package, not of the folder checked: Old.app/inner is reported as inside
// "Old.app".
std::string inside(const std::string& name) {
    return "This folder is inside \u201c" + name + "\u201d. Moving things inside it would break it.";
}
} // namespace

class SafetyTest : public ::testing::Test {
  protected:
    TempDir tmp;
    // Built from tmp and read by homeEnv, so these three members must keep their order.
    std::string home = tmp / "home";
    ScopedEnv homeEnv{"HOME", home};
    // With no XDG variable set, the default places such as .config and .local/share under the home
    // are the ones that count. A test that needs another place sets its own variable.
    ScopedEnv config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv state{"XDG_STATE_HOME", std::nullopt};
    ScopedEnv cache{"XDG_CACHE_HOME", std::nullopt};
    // Until here the home is only a path and a variable; the folder itself doesn't exist.
    void SetUp() override { makeDirs(home); }
    std::string h(const std::string& rel) const { return home + "/" + rel; }
};

TEST_F(SafetyTest, FolderVerdicts) {
    for (const char* d :
         {"Library/Caches", "Library/CloudStorage/Dropbox", "Library/Mobile Documents/com~apple~CloudDocs",
          ".Trash", "Applications/Tool", ".config", ".local/share", "snap/firefox", "Old.app/inner", "Docs",
          "Dropbox/Work", "Nextcloud/Photos", "Plain"})
        makeDirs(h(d));
    makeDirs(tmp / "work");
    // The marker files are empty: their names alone must be enough to recognize a synced folder.
    writeFile(h("Dropbox/.dropbox"), "");
    writeFile(h("Nextcloud/.sync_1a2b3c.db"), "");
    // The link lies outside the home, so only following it can give the refusal meant for the
    // home.
    ASSERT_EQ(symlink(home.c_str(), (tmp / "home-link").c_str()), 0);

    // Several rows are exceptions to a wider rule, so the order of tests inside the check matters:
    // /var/log is refused but /var/tmp is allowed, and a drive under Library gets a warning
    // although Library/Caches is refused as app data.
    struct Case {
        std::string folder;
        FolderCheck verdict;
    } cases[] = {
        {"/", FolderCheck::refused(holds("/"))},
        {"/home", FolderCheck::refused(holds("home"))},
        {"/mnt/", FolderCheck::refused(holds("mnt"))},
        {home, FolderCheck::refused(kHome)},
        {tmp / "home-link", FolderCheck::refused(kHome)},
        {h("Library/CloudStorage"), FolderCheck::refused(kDrivesHolder)},
        {h("Library/CloudStorage/Dropbox"), FolderCheck::cloud(kInDrive)},
        {h("Library/Mobile Documents/com~apple~CloudDocs"), FolderCheck::cloud(kInDrive)},
        {h("Library/Caches"), FolderCheck::refused(kAppData)},
        {h(".Trash"), FolderCheck::refused(kAppData)},
        {h("Applications/Tool"), FolderCheck::refused(kAppData)},
        {h(".config"), FolderCheck::refused(kAppData)},
        {h(".local/share"), FolderCheck::refused(kAppData)},
        {h("snap/firefox"), FolderCheck::refused(kAppData)},
        {tmp / "work", FolderCheck::ok()},
        {"/var/log", FolderCheck::refused(kSystem)},
        {"/usr", FolderCheck::refused(kSystem)},
        {"/proc", FolderCheck::refused(kSystem)},
        {"/var/tmp", FolderCheck::ok()},
        {h("Old.app"), FolderCheck::refused(inside("Old.app"))},
        {h("Old.app/inner"), FolderCheck::refused(inside("Old.app"))},
        {h("Dropbox"), FolderCheck::cloud(kSynced)},
        {h("Dropbox/Work"), FolderCheck::cloud(kSynced)},
        {h("Nextcloud/Photos"), FolderCheck::cloud(kSynced)},
        {h("Plain"), FolderCheck::ok()},
    };
    for (const auto& c : cases) {
        const FolderCheck got = Safety::check(c.folder);
        // Verdict and text are compared apart, so a failure tells which of the two is wrong and
        // for which folder.
        EXPECT_EQ(got.verdict, c.verdict.verdict) << c.folder;
        EXPECT_EQ(got.text, c.verdict.text) << c.folder;
    }
}

TEST_F(SafetyTest, AnOpenEnginesDataFolderCantBeTidied) {
    makeDirs(h("Stuff/inner"));
    // The folder counts as a data folder while this object lives. It needs a name: a temporary
    // would be destroyed at the end of its own statement, before the checks below.
    const Safety::OwnDataFolder held(h("Stuff"));
    EXPECT_EQ(
        Safety::check(h("Stuff")),
        FolderCheck::refused("This is Sorvane File\u2019s data folder: it holds the undo records of every "
                             "tidy. Choose another folder."));
    EXPECT_EQ(
        Safety::check(h("Stuff/inner")),
        FolderCheck::refused("This folder is inside Sorvane File\u2019s data folder, which holds the undo "
                             "records of every tidy. Choose another folder."));
    // The home contains the data folder but isn't inside it, so it keeps its usual refusal, also
    // when written with a trailing slash.
    EXPECT_EQ(Safety::check(home + "/"), FolderCheck::refused(kHome))
        << "a folder holding it is judged as ever";
}

TEST_F(SafetyTest, XdgFoldersPointedElsewhereHoldAppData) {
    makeDirs(h("AppState/app"));
    ScopedEnv s("XDG_STATE_HOME", h("AppState"));
    EXPECT_EQ(Safety::check(h("AppState/app")), FolderCheck::refused(kAppData));
    // "AppStateless" begins with the letters of "AppState" but is a different folder, so the
    // comparison must stop at whole path components. The folder is never created, and the check
    // still answers.
    EXPECT_EQ(Safety::check(h("AppStateless")), FolderCheck::ok());
}

TEST_F(SafetyTest, AMarkerAddedDuringAPlansChecksIsSeenOnceTheyEnd) {
    makeDirs(h("Shared/Inbox"));
    {
        // While this scope lives, answers about markers are kept. The first check below stores "no
        // marker" for these folders, which is why the marker written afterwards goes unseen.
        const CloudDrives::MarkerScope plan;
        EXPECT_EQ(Safety::check(h("Shared/Inbox")), FolderCheck::ok());
        { const CloudDrives::MarkerScope nested; }
        writeFile(h("Shared/.sync_9f.db"), "");
        // The nested scope ending must leave the plan's answers in place.
        EXPECT_EQ(Safety::check(h("Shared/Inbox")), FolderCheck::ok());
    }
    // The outer scope has ended, so the folders are looked at anew and the marker in the parent
    // now counts for Inbox too.
    EXPECT_EQ(Safety::check(h("Shared/Inbox")), FolderCheck::cloud(kSynced));
    EXPECT_EQ(Safety::check(h("Shared")), FolderCheck::cloud(kSynced));
}

TEST_F(SafetyTest, CheckDestinationGivesOnlyRefusals) {
    makeDirs(h("Dropbox"));
    writeFile(h("Dropbox/.dropbox"), "");
    makeDirs(h("Plain"));
    EXPECT_EQ(Safety::checkDestination("/usr/lib"), kSystem);
    // A synced folder brings only a warning when tidied, so as a destination it gives nothing,
    // just like a plain folder.
    EXPECT_EQ(Safety::checkDestination(h("Dropbox")), std::nullopt);
    EXPECT_EQ(Safety::checkDestination(h("Plain")), std::nullopt);
}

TEST_F(SafetyTest, FolderCheckMessage) {
    EXPECT_EQ(FolderCheck::cloud("w").message(), "w");
    EXPECT_EQ(FolderCheck::refused("r").message(), "r");
    EXPECT_EQ(FolderCheck::ok().message(), std::nullopt);
    EXPECT_TRUE(FolderCheck::refused("r").isProtected());
    EXPECT_FALSE(FolderCheck::cloud("r").isProtected());
    // Equal texts aren't enough for equality; the verdict counts too.
    EXPECT_NE(FolderCheck::cloud("r"), FolderCheck::refused("r"));
}

TEST_F(SafetyTest, Containment) {
    // A path counts as under itself, letter case is ignored beyond ASCII too, and a slash at the
    // end of the root makes no difference. "/ab" is not under "/a", because the match must end at
    // a component boundary.
    struct Case {
        const char* path;
        const char* root;
        bool under;
    } cases[] = {
        {"/a/b", "/a", true},         {"/A/B", "/a", true},
        {"/a", "/A", true},           {"/ab", "/a", false},
        {"/a/b", "/a/", true},        {"/x", "/", true},
        {"/Ärger/x", "/ärger", true}, {"/e\u0301/x", "/\u00e9", false}, // no normalization
    };
    for (const auto& c : cases)
        EXPECT_EQ(Safety::isUnder(c.path, c.root), c.under) << c.path << " in " << c.root;

    // Letter case is ignored here as well, but a trailing slash is not: "/a/" and "/a" differ, so
    // callers must pass both paths in the same form. Ä and a stay different letters.
    struct Same {
        const char* a;
        const char* b;
        bool same;
    } sames[] = {
        {"/a/B", "/A/b", true}, {"/a", "/ab", false},       {"/ab", "/a", false},
        {"/a/", "/a", false},   {"/Ärger", "/ärger", true}, {"/Ärger", "/arger", false},
    };
    for (const auto& c : sames)
        EXPECT_EQ(Safety::isSame(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST_F(SafetyTest, SkipReasonsInOrder) {
    const std::string d = tmp / "dl";
    // Returns what is read back from disk after the tags are set, so the item has them. Calling it
    // again with the same name writes the same file anew.
    auto file = [&](const std::string& name, const std::string& tags = {}) {
        writeFile(d + "/" + name, "x");
        if (!tags.empty()) setxattr((d + "/" + name).c_str(), "user.xdg.tags", tags.data(), tags.size(), 0);
        return *FileItem::read(d + "/" + name);
    };
    makeDirs(d);
    SorvOptions defaults;
    SorvOptions showHidden;
    showHidden.skipHiddenFiles = false;
    SorvOptions skipTagged;
    skipTagged.skipTaggedItems = true;
    SorvOptions onlyTagged;
    onlyTagged.onlyTaggedItems = true;
    SorvOptions both = skipTagged;
    both.onlyTaggedItems = true;

    // Unfinished-download partners for three kinds of item, in place before any reason is asked
    // for. The plain folder is still free to move, while film.mkv and the package Doc.pages count
    // as downloading.
    writeFile(d + "/film.mkv.crdownload", "x");
    makeDirs(d + "/Folder");
    writeFile(d + "/Folder.part", "x");
    makeDirs(d + "/Doc.pages");
    writeFile(d + "/Doc.pages.download", "x");
    // Some file systems refuse user attributes. This trial decides at the end whether the tag
    // cases can run, since the helper above ignores a failed setxattr.
    const bool xattrs = setxattr((d + "/Folder.part").c_str(), "user.probe", "1", 1, 0) == 0;

    using R = std::optional<Safety::SkipReason>;
    const R system{{"System file", true}}, hidden{{"Hidden", true}},
        downloading{{"Still downloading", false}};
    // The pairs show which rule wins. .DS_Store is a system file even when hidden files are shown,
    // .notes is skipped only while they are not, and "Icon\r" must match in exact letter case.
    struct Case {
        FileItem item;
        SorvOptions options;
        R reason;
    } cases[] = {
        {file(".DS_Store"), showHidden, system},
        {file(".directory"), showHidden, system},
        {file("Icon\r"), defaults, system},
        {file("icon\r"), defaults, std::nullopt},
        {file(".notes"), defaults, hidden},
        {file(".notes2"), showHidden, std::nullopt},
        {file("film.mkv.part"), defaults, downloading},
        {file("film.mkv"), defaults, downloading},
        {*FileItem::read(d + "/Folder"), defaults, std::nullopt},
        {*FileItem::read(d + "/Doc.pages"), defaults, downloading},
        {file("Report.pdf.icloud"), defaults,
         R{{"Only in the cloud, not downloaded to this computer", false}}},
        {file("Old.photoslibrary"), defaults, R{{"App libraries are never moved", false}}},
        {file("plain.txt"), defaults, std::nullopt},
        {file("plain.txt"), onlyTagged, R{{"No tag", true}}},
        {file("plain.txt"), both, R{{"No tag", true}}},
    };
    // The name is printed in escaped form because two of them end in a carriage return, which
    // would garble the message.
    for (const auto& c : cases)
        EXPECT_EQ(Safety::skipReason(c.item, c.options), c.reason) << testing::PrintToString(c.item.name);

    // Comes after the loop, so the cases without tags have run even where the rest is skipped.
    if (!xattrs) GTEST_SKIP() << "no user xattrs for the tag cases";
    const FileItem tagged = file("tagged.txt", "Red");
    EXPECT_EQ(Safety::skipReason(tagged, skipTagged),
              (R{{"Has a tag (your settings skip tagged items)", false}}));
    // With both options on nothing gets through: a tagged file is skipped for its tag, and
    // plain.txt above for having none.
    EXPECT_EQ(Safety::skipReason(tagged, both), (R{{"Has a tag (your settings skip tagged items)", false}}));
    EXPECT_EQ(Safety::skipReason(tagged, onlyTagged), std::nullopt);
}

TEST_F(SafetyTest, TheDemoFolderMayBeTidiedWhereItsPlacesMayNot) {
    {
        // The block ends this setting before the next part clears the same variable. Nothing is
        // created under /run, so these verdicts come from the paths alone.
        ScopedEnv runtime("XDG_RUNTIME_DIR", std::string("/run/user/4242"));
        EXPECT_EQ(Safety::demoFolder(), "/run/user/4242/Sorvane File Demo");
        EXPECT_EQ(Safety::check("/run/user/4242/Sorvane File Demo"), FolderCheck::ok());
        EXPECT_EQ(Safety::check("/run/user/4242/Sorvane File Demo/Images"), FolderCheck::ok());
        EXPECT_EQ(Safety::check("/run/user/4242/other"), FolderCheck::refused(kSystem));
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    // Without a runtime folder the demo moves to the cache folder, here the default .cache in the
    // home.
    EXPECT_EQ(Safety::demoFolder(), h(".cache/Sorvane Files/Sorvane File Demo"));
    makeDirs(h(".cache/Sorvane Files/Sorvane File Demo"));
    EXPECT_EQ(Safety::check(h(".cache/Sorvane Files/Sorvane File Demo")), FolderCheck::ok());
    // The exception covers the demo folder and what is inside it, not its parent, which is still
    // app data.
    EXPECT_EQ(Safety::check(h(".cache/Sorvane Files")), FolderCheck::refused(kAppData));
    ScopedEnv cacheHome("XDG_CACHE_HOME", tmp / "cache");
    EXPECT_EQ(Safety::demoFolder(), tmp / "cache/Sorvane Files/Sorvane File Demo");
}
