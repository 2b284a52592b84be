/*
 * Pins the fixed tables behind FileKind: its order, its raw texts with their JSON form, and the
 * label, rule name and folder given to a kind. The checks walk allFileKinds or compare hand-picked
 * kinds, so a new, moved or renamed kind shows up as a failure here. The tests share no state and
 * can run in any order.
 */
#include "model/FileKind.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace sorv;

TEST(FileKindTest, OrderIsFixedBecauseBuiltInRuleIdsDependOnIt) {
    ASSERT_EQ(allFileKinds.size(), 26u);
    EXPECT_EQ(allFileKinds.front(), FileKind::image);
    EXPECT_EQ(allFileKinds[9], FileKind::sourceCode);
    EXPECT_EQ(allFileKinds[23], FileKind::other);
    EXPECT_EQ(allFileKinds.back(), FileKind::design);
    // position must be the inverse of indexing: sourceCode sits at index 9, so position has to
    // return 9 for it.
    for (std::size_t i = 0; i < allFileKinds.size(); ++i)
        EXPECT_EQ(position(allFileKinds[i]), i);
}

TEST(FileKindTest, RawTextsAreUniqueAndReadBack) {
    std::set<std::string_view> seen;
    for (FileKind k : allFileKinds) {
        // insert reports false for a text already in the set, so two kinds sharing a raw text fail
        // here.
        EXPECT_TRUE(seen.insert(raw(k)).second) << raw(k);
        EXPECT_EQ(fileKindFromRaw(raw(k)), k);
        EXPECT_EQ(json::as<FileKind>(toJson(k)), k);
    }
}

TEST(FileKindTest, FromRawMatchesExactTextOnly) {
    for (const char* text : {"sourcecode", "SourceCode", "SOURCECODE", " sourceCode", "sourceCode ",
                             "model3d", "Model3D", "", "Images", "Image"}) {
        EXPECT_EQ(fileKindFromRaw(text), std::nullopt) << '"' << text << '"';
    }
    EXPECT_EQ(fileKindFromRaw("sourceCode"), FileKind::sourceCode);
    EXPECT_EQ(fileKindFromRaw("model3D"), FileKind::model3D);
}

TEST(FileKindTest, JsonOtherThanACaseNameFails) {
    EXPECT_THROW(json::as<FileKind>(Json("Images")), JsonError);
    EXPECT_THROW(json::as<FileKind>(Json("")), JsonError);
    // A number is refused even where it would be a valid index into allFileKinds, as 0 is for
    // image.
    EXPECT_THROW(json::as<FileKind>(Json(0)), JsonError);
    EXPECT_THROW(json::as<FileKind>(Json(nullptr)), JsonError);
}

TEST(FileKindTest, TextsThatDifferBetweenLabelRuleNameAndFolder) {
    struct Case {
        FileKind kind;
        std::string_view label, ruleName, folder;
    } cases[] = {
        {FileKind::clipping, "Text clipping", "Clippings", "Documents"},
        {FileKind::design, "Design file", "Design", "Design"},
        {FileKind::sourceCode, "Code", "Code", "Code"},
        {FileKind::other, "Other", "Everything else", "Other"},
        {FileKind::audio, "Audio", "Audio & Music", "Audio & Music"},
        {FileKind::text, "Plain text", "Text files", "Documents"},
        {FileKind::application, "App", "Apps", "Installers"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(label(c.kind), c.label) << raw(c.kind);
        EXPECT_EQ(ruleName(c.kind), c.ruleName) << raw(c.kind);
        EXPECT_EQ(folderName(c.kind), c.folder) << raw(c.kind);
    }
    EXPECT_EQ(symbol(FileKind::sourceCode), "chevron.left.forwardslash.chevron.right");
}

TEST(FileKindTest, KindsShareFolders) {
    std::map<std::string_view, std::set<FileKind>> byFolder;
    for (FileKind k : allFileKinds)
        byFolder[folderName(k)].insert(k);
    using K = FileKind;
    EXPECT_EQ(byFolder["Installers"], (std::set<K>{K::diskImage, K::installer, K::application}));
    EXPECT_EQ(byFolder["Other"], (std::set<K>{K::font, K::model3D, K::webLocation, K::other}));
    EXPECT_EQ(byFolder["Documents"],
              (std::set<K>{K::document, K::text, K::markdown, K::spreadsheet, K::presentation, K::ebook,
                           K::email, K::contact, K::clipping}));
    // The three folders above take 3 + 4 + 9 = 16 of the 26 kinds, so the other 10 folders hold
    // exactly one kind apiece.
    EXPECT_EQ(byFolder.size(), 13u);
}
