/*
 * Compares the keys TextKey makes for different spellings of one text, and checks the phrases
 * Plural builds from a count and a word. fold ignores case, accents and character width, while
 * lower keeps the accents. Two tests guard consistency: between plain ASCII and mixed text, and
 * between process locales.
 */
#include "values/TextKey.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace sorv;

TEST(TextKeyTest, FoldIgnoresCaseDiacriticsAndWidth) {
    const std::string key = TextKey::fold("resume");
    for (const char* s : {"Résumé", "RESUME", "re\xcc\x81sume\xcc\x81", "ＲＥＳＵＭＥ"})
        EXPECT_EQ(TextKey::fold(s), key) << s;
    EXPECT_NE(TextKey::fold("re sume"), key);
}

TEST(TextKeyTest, LowerKeepsDiacritics) {
    EXPECT_EQ(TextKey::lower("ÉTÉ"), "été");
    EXPECT_EQ(TextKey::lower("E\xcc\x81te\xcc\x81"), TextKey::lower("Été"));
}

TEST(TextKeyTest, AsciiKeysAreTheSameWithOrWithoutOtherTextBesideThem) {
    // Text that is all ASCII takes a shorter way; a non-ASCII letter after it sends the
    // whole text the Unicode way, which must treat every ASCII character alike.
    for (int c = 0; c < 0x80; ++c) {
        // With c at 0 the middle byte is NUL; std::string keeps it, so the key must too.
        const std::string text = std::string("a") + static_cast<char>(c) + "Z";
        const std::string expected =
            c >= 'A' && c <= 'Z' ? std::string(1, static_cast<char>(c + 32)) : text.substr(1, 1);
        EXPECT_EQ(TextKey::fold(text), "a" + expected + "z") << c;
        EXPECT_EQ(TextKey::fold(text + "É"), TextKey::fold(text) + "e") << c;
        EXPECT_EQ(TextKey::lower(text), "a" + expected + "z") << c;
        EXPECT_EQ(TextKey::lower(text + "É"), TextKey::lower(text) + "é") << c;
    }
}

TEST(TextKeyTest, KeysDoNotDependOnTheLanguage) {
    const std::string fold = TextKey::fold("INFO Iİ"), lower = TextKey::lower("INFO Iİ");
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale here";
    setenv("LANG", "tr_TR.UTF-8", 1);
    EXPECT_EQ(TextKey::fold("INFO Iİ"), fold);
    EXPECT_EQ(TextKey::lower("INFO Iİ"), lower);
    EXPECT_EQ(TextKey::lower("I"), "i");
    std::setlocale(LC_ALL, "C");
}

TEST(PluralTest, CountsAndWords) {
    EXPECT_EQ(Plural::of(1, "file"), "1 file");
    EXPECT_EQ(Plural::of(0, "file"), "0 files");
    EXPECT_EQ(Plural::of(2, "copy", "copies"), "2 copies");
    EXPECT_EQ(Plural::of(1, "copy", "copies"), "1 copy");
    // Only exactly 1 takes the singular, so -1 reads as a plural.
    EXPECT_EQ(Plural::of(-1, "item"), "-1 items");
}
