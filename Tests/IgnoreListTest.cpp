/*
 * Checks which paths an IgnoreList matches and how the list is read from and written to JSON. A
 * path entry such as ~/Stuff covers that folder and what lies below it, while a bare name or
 * wildcard is tried on the last component. Both ignore letter case.
 */
#include "model/IgnoreList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

TEST(IgnoreListTest, PathsAndNamePatterns) {
    TempDir tmp;
    const std::string home = tmp / "home";
    // Entries starting with ~ are expanded against this folder.
    ScopedEnv h("HOME", home);
    struct Case {
        std::vector<std::string> entries;
        std::string url;
        bool ignored;
    } cases[] = {
        {{"  ~/Stuff\t"}, home + "/stuff", true},
        {{"  ~/Stuff\t"}, home + "/STUFF/deep/a.txt", true},
        {{"~/Stuff"}, home + "/Stuffing/a.txt", false},
        {{"/"}, "/anything/at/all", true},
        {{"*.ISO"}, "/x/film.iso", true},
        {{"Notes.TXT"}, "/any/folder/notes.txt", true},
        {{"notes.txt"}, "/any/folder/notes.txt.bak", false},
        {{"*"}, "/x/.hidden", true},
        {{"caf?"}, "/x/Café", true},
        {{"stuff/*"}, home + "/stuff/a.txt", false}, // a pattern sees the name only
        {{"   ", ""}, "/x/a", false},
        {{}, "/x/a", false},
        {{"*.iso", "~/Keep"}, home + "/Keep/x", true},
    };
    // For "caf?" the question mark must match a whole character, since é takes more than one byte
    // in UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreList{c.entries}.ignores(c.url), c.ignored)
            << testing::PrintToString(c.entries) << " " << c.url;
}

TEST(IgnoreListTest, Json) {
    EXPECT_EQ(json::dump(toJson(IgnoreList{})), R"({"entries":[]})");
    // The unknown key x is skipped, whereas a missing or mistyped entries throws.
    EXPECT_EQ(json::as<IgnoreList>(json::parse(R"({"entries":["~/A","*.iso"],"x":1})")),
              (IgnoreList{{"~/A", "*.iso"}}));
    EXPECT_THROW(json::as<IgnoreList>(json::parse("{}")), JsonError);
    EXPECT_THROW(json::as<IgnoreList>(json::parse(R"({"entries":null})")), JsonError);
    EXPECT_THROW(json::as<IgnoreList>(json::parse(R"({"entries":[1]})")), JsonError);
    EXPECT_THROW(json::as<IgnoreList>(json::parse("[]")), JsonError);
}
