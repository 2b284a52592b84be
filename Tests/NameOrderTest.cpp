/*
 * Compares two ways of sorting names: NameOrder::of, which may use an ASCII table, and
 * NameOrder::byCollator, whose order is the one to match. Three lists go through both for each
 * locale in kLocales: hand-picked names, the same names without the non-ASCII ones, and random
 * ones. The sorters are given string views, so the lists own the text and have to outlive the
 * comparison. A second test pins which locales have a table, since equal results cannot tell which
 * way was taken.
 */
#include "values/NameOrder.h"

#include <gtest/gtest.h>

#include <random>

using namespace sorv;

namespace {

// cs_CZ and da_DK, which the last test shows to have no table, are listed too, so the comparison
// also covers locales without one. zz_ZZ names no real language.
const char* const kLocales[] = {"en_US_POSIX", "en_US", "root",  "de_DE", "fr_FR", "sv_SE",
                                "da_DK",       "cs_CZ", "tr_TR", "ja_JP", "zz_ZZ"};

// The views point into the strings of `names`: keep that vector alive and unchanged while the
// result is in use. A temporary argument would leave them dangling at the end of the statement.
std::vector<std::string_view> views(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// Names over the characters the table must weigh against each other: both cases, digits in
// runs with leading zeros, punctuation of every class, spaces.
std::vector<std::string> randomNames(std::size_t count, unsigned seed) {
    // 0 stands here three times and 9 twice, so runs with leading zeros are likelier. The text is
    // pure ASCII, so picking single bytes cannot split a character.
    static const std::string alphabet = "aAbBcChHzZ 0123456789009.-_~!$()[]{}'@#&+=,;^`|\"*%<>?:\\";
    std::mt19937 random(seed);
    // Both bounds are inclusive: a name has 1 to 9 characters and is never empty, and the highest
    // index has to be size() - 1.
    std::uniform_int_distribution<std::size_t> length(1, 9), pick(0, alphabet.size() - 1);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (std::size_t n = length(random); n > 0; --n)
            name += alphabet[pick(random)];
        names.push_back(name);
    }
    return names;
}

} // namespace

// The table stands in for ICU's sort keys: for every locale, names come out in exactly the
// order ICU gives them, ties (equal under the collator) in their first order.
TEST(NameOrderTest, TheTableOrdersNamesExactlyAsTheCollator) {
    const std::vector<std::string> fixed{"file 10.jpg",
                                         "file 9.jpg",
                                         "File 9.jpg",
                                         "file 09.jpg",
                                         "file 9.JPG",
                                         "file 010.jpg",
                                         "file 0.jpg",
                                         "file 00.jpg",
                                         "file.jpg",
                                         "file",
                                         "File",
                                         "FILE",
                                         "file 1a",
                                         "file 1 a",
                                         "a1",
                                         "a01",
                                         "a001",
                                         "A1",
                                         "a1b",
                                         "a10",
                                         "a2",
                                         "x9999999999999999999999999999999999999999",
                                         "x10000000000000000000000000000000000000000",
                                         "x123456789012345678901234567890123456789012345",
                                         "chata",
                                         "cha",
                                         "hat",
                                         "ch",
                                         "c",
                                         "h",
                                         "aa",
                                         "å",
                                         "ab",
                                         "z",
                                         "Z",
                                         "_a",
                                         "-a",
                                         " a",
                                         "~a",
                                         "(a)",
                                         "[a]",
                                         "{a}",
                                         "@a",
                                         "$a",
                                         "1",
                                         "01",
                                         "0",
                                         "00",
                                         "é",
                                         "e",
                                         "f"};
    // Without å and é this list is pure ASCII, so the hand-picked names are also compared with no
    // other characters among them.
    const std::vector<std::string> ascii = [&] {
        std::vector<std::string> out;
        for (const auto& name : fixed)
            if (name != "å" && name != "é") out.push_back(name);
        return out;
    }();
    // The fixed seed repeats the same names from run to run with the same library. About a ninth
    // of the 3000, some 330, have a single character out of 52 different ones, so duplicates turn
    // up and ties are tested as well.
    const std::vector<std::string> random = randomNames(3000, 27);
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        for (const auto* names : {&fixed, &ascii, &random}) {
            const auto v = views(*names);
            EXPECT_EQ(NameOrder::of(v, locale), NameOrder::byCollator(v, locale));
        }
    }
}

// The speed of a preview rests on the table for the usual locales; a locale whose letters
// combine ("ch" in Czech) or whose capitals come first (Danish) is left to ICU.
TEST(NameOrderTest, OnlyLocalesWhoseAsciiLettersStandAloneUseTheTable) {
    EXPECT_TRUE(NameOrder::hasAsciiTable("en_US_POSIX"));
    EXPECT_TRUE(NameOrder::hasAsciiTable("en_US"));
    EXPECT_TRUE(NameOrder::hasAsciiTable("de_DE"));
    EXPECT_FALSE(NameOrder::hasAsciiTable("cs_CZ"));
    EXPECT_FALSE(NameOrder::hasAsciiTable("da_DK"));
}
