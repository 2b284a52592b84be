/*
 * Pins down the wording and the equality of the engine's errors and skipped items. Errors are
 * built through the SorvError factories and read back both as a description and through what(),
 * while equality is checked separately, because two errors can read the same and still differ.
 * Skipped items are compared directly, by id and as members of a hash set.
 */
#include "model/EngineErrors.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace sorv;

class EngineErrorsTest : public ::testing::Test {};

TEST_F(EngineErrorsTest, MessagesNameOnlyTheLastComponent) {
    struct Case {
        SorvError error;
        std::string message;
    };
    // A trailing slash must not leave an empty last component: /home/u/Downloads and
    // /home/u/Downloads/ both have to give “Downloads”.
    const std::vector<Case> cases = {
        {SorvError::missingFolder("/home/u/Downloads"),
         "The folder “Downloads” can’t be found. It may have been moved, renamed or disconnected."},
        {SorvError::missingFolder("/home/u/Downloads/"),
         "The folder “Downloads” can’t be found. It may have been moved, renamed or disconnected."},
        {SorvError::protectedFolder("This is a system folder."), "This is a system folder."},
        {SorvError::journalUnavailable("disk I/O error"),
         "Sorvane File couldn’t save the undo record, so nothing was moved. disk I/O error"},
        {SorvError::noAccess("/srv/share/Private"),
         "Sorvane File isn’t allowed to open “Private”. Check its permissions."},
        {SorvError::missingItem("/home/u/Downloads/report.pdf"),
         "“report.pdf” isn’t there any more. It may have been moved, renamed or deleted since the preview."},
        {SorvError::busy(), "This folder is being tidied or put back right now (in the app or from the "
                            "command line). Try again when that has finished."},
        {SorvError::noSuchRun(), "That tidy isn’t in History any more."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.message);
        // Compared as C strings, since what() returns a pointer and a plain equality check would
        // compare addresses.
        EXPECT_STREQ(c.error.what(), c.message.c_str());
    }
}

TEST_F(EngineErrorsTest, NoTrashHidesItsPayloadButEqualityKeepsIt) {
    auto a = SorvError::noTrash("a.zip");
    auto b = SorvError::noTrash("b.zip");
    EXPECT_EQ(a.errorDescription(), b.errorDescription());
    EXPECT_NE(a.errorDescription().find("your file manager"), std::string::npos);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == SorvError::noTrash("a.zip"));
}

TEST_F(EngineErrorsTest, CasesWithoutPayloadAreDistinct) {
    EXPECT_TRUE(SorvError::busy() == SorvError::busy());
    EXPECT_FALSE(SorvError::busy() == SorvError::noSuchRun());
    // Same payload text, different case.
    EXPECT_FALSE(SorvError::missingFolder("/x") == SorvError::missingItem("/x"));
}

TEST_F(EngineErrorsTest, SkippedItemIdentityIsPathAndReason) {
    SkippedItem a{"/d/a.txt", "On your ignore list"};
    SkippedItem same{"/d/a.txt", "On your ignore list"};
    SkippedItem other{"/d/a.txt", "Couldn’t read this item"};
    EXPECT_EQ(a, same);
    EXPECT_EQ(a.id(), "/d/a.txt|On your ignore list");
    EXPECT_NE(a.id(), other.id());
    // The set needs a hash that agrees with ==. Three values go in, a and same collapse into one,
    // and other stays apart by its reason alone, which leaves 2.
    std::unordered_set<SkippedItem> set{a, same, other};
    EXPECT_EQ(set.size(), 2u);
}
