/*
 * Checks how an item gets its FileKind from its extension, its content type and the flags for
 * folder, package and link. The first tests call KindDetector directly, with the table of
 * extensions checked for consistency before the rules that use it. Later ones go through
 * FileItem::read on real files and through a MimeTypes database written into a temporary folder,
 * which shows where the content types come from.
 */
#include "model/KindDetector.h"
#include "TestSupport.h"
#include "model/FileItem.h"
#include "platform/MimeTypes.h"

#include <gtest/gtest.h>

#include <set>

using namespace sorv;
using namespace sorv::test;

// An extension listed under two kinds would have an unclear result. The set finds such repeats,
// and the lookup map must agree with the table on every entry.
TEST(KindDetectorTest, ExtensionTableHoldsEachExtensionOnce) {
    std::set<std::string> seen;
    size_t count = 0;
    for (const auto& [kind, exts] : KindDetector::table()) {
        for (const auto& e : exts) {
            ++count;
            EXPECT_TRUE(seen.insert(e).second) << e << " is listed twice";
            EXPECT_EQ(KindDetector::byExt().at(e), kind) << e;
        }
    }
    EXPECT_EQ(KindDetector::table().size(), 22u);
    EXPECT_EQ(count, 240u);
    // The map has as many entries as were counted in the table, so none was lost to a repeated key
    // and none came from elsewhere.
    EXPECT_EQ(KindDetector::byExt().size(), 240u);
}

// The rows follow the order in which the rules apply: link, plain folder, package, extension
// table, content type. The first row sets every flag and still gives alias. The package named
// "weird" has a PDF type and still gives other, so the content type is not consulted for packages.
TEST(KindDetectorTest, RulesApplyInOrder) {
    const std::optional<std::string> none;
    const std::optional<std::string> pdfType = std::string("application/pdf");
    struct Case {
        const char* what;
        std::string ext;
        std::optional<std::string> type;
        bool dir, package, alias;
        FileKind kind;
    } cases[] = {
        {"a link, whatever it points to", "zip", pdfType, true, true, true, FileKind::alias},
        {"a plain folder named like an archive", "zip", none, true, false, false, FileKind::folder},
        {"a package known by extension", "pages", none, true, true, false, FileKind::document},
        {"a package with an unknown extension", "weird", pdfType, true, true, false, FileKind::other},
        {"the table wins over the content type", "txt", pdfType, false, false, false, FileKind::text},
        {"no extension, no type", "", none, false, false, false, FileKind::other},
        {"no extension, a type", "", pdfType, false, false, false, FileKind::pdf},
        {"an empty type counts as none", "", std::string(), false, false, false, FileKind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindDetector::detect(c.ext, c.type, c.dir, c.package, c.alias), c.kind) << c.what;
}

// The extension is empty throughout, so the type alone decides. Unknown subtypes still map by
// their main type, as image/x-made-up does, while application/x-made-up says too little and
// becomes other.
TEST(KindDetectorTest, ContentTypesMapByConformance) {
    struct Case {
        const char* type;
        FileKind kind;
    } cases[] = {
        {"application/pdf", FileKind::pdf},
        {"image/x-made-up", FileKind::image},
        {"video/3gpp2", FileKind::movie},
        {"audio/x-wavpack", FileKind::audio},
        {"application/vnd.oasis.opendocument.presentation-template", FileKind::presentation},
        {"application/vnd.ms-excel.sheet.binary.macroenabled.12", FileKind::spreadsheet},
        {"text/x-csrc", FileKind::sourceCode},
        {"text/x-c++hdr", FileKind::sourceCode},
        {"application/x-shellscript", FileKind::sourceCode},
        {"application/x-csh", FileKind::sourceCode}, // a script only through its ancestors
        {"application/x-cd-image", FileKind::diskImage},
        {"application/x-bzip2", FileKind::archive}, // an alias
        {"application/x-bzip-compressed-tar", FileKind::archive},
        {"application/x-font-pcf", FileKind::font},
        {"font/woff2", FileKind::font},
        {"text/x-vcard", FileKind::contact}, // an alias of text/vcard
        {"application/x-mswinurl", FileKind::webLocation},
        {"message/rfc822", FileKind::email},
        {"model/stl", FileKind::model3D},
        {"application/rtf", FileKind::document},
        {"application/vnd.ms-works", FileKind::document},
        {"text/plain", FileKind::text},
        {"text/x-patch", FileKind::text},
        {"text/calendar", FileKind::text},
        // Programs are no source code, though scripts descend from the executable type.
        {"application/x-executable", FileKind::other},
        {"application/x-sharedlib", FileKind::other},
        {"application/x-made-up", FileKind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindDetector::detect("", std::string(c.type), false, false, false), c.kind) << c.type;
}

TEST(KindDetectorTest, TypesAreFoundByNameAlone) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* content;
        FileKind kind;
    } cases[] = {
        {"Makefile", "all:\n", FileKind::text},
        {"fix.patch", "--- a\n", FileKind::text},
        {"song.wv", "", FileKind::audio},
        {"libthing.so", "", FileKind::other},
        // Contents are never looked at: a PDF without an extension is nothing known.
        {"no-extension", "%PDF-1.7\n", FileKind::other},
    };
    for (const auto& c : cases) {
        // song.wv is written empty and must still be recognised as audio, which only its name can
        // tell.
        writeFile(dir / c.name, c.content);
        auto item = FileItem::read(dir / c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->kind, c.kind) << c.name;
    }
}

TEST(KindDetectorTest, OwnDatabaseFolderComesBeforeTheSystemOne) {
    TempDir dir;
    // Each line of globs2 gives a weight, a type and a name pattern. The *.patch line names a
    // different type on purpose, to show which folder wins.
    writeFile(dir / "mime/globs2",
              "# test\n90:application/x-sorv-test:*.sorvtest\n50:text/x-other:*.patch\n");
    // An alias line gives the alias first and the real type second; a line in subclasses gives the
    // type and then its parent.
    writeFile(dir / "mime/aliases", "application/x-sorv-alias application/x-sorv-test\n");
    writeFile(dir / "mime/subclasses", "application/x-sorv-test application/zip\n");
    // The order of this list is the order of precedence.
    MimeTypes db({dir.path(), "/usr/share"});
    EXPECT_EQ(db.typeForName("Thing.SORVTEST"), "application/x-sorv-test");
    EXPECT_EQ(db.typeForName("fix.patch"), "text/x-other");
    // The alias is replaced by the real type and does not appear itself; the parent type follows.
    EXPECT_EQ(db.lineage("application/x-sorv-alias"),
              (std::vector<std::string>{"application/x-sorv-test", "application/zip"}));
    EXPECT_EQ(db.typeForName("nothing-known"), std::nullopt);
}
