/*
 * Tests the text helpers of the command line directly, without running a command or opening a
 * store. The first tests cover parsing, which turns the raw words into an Invocation or throws a
 * Failure, and wantsUsage, which judges that result. The others cover what is printed: escaping,
 * the abbreviated home folder and dates. Those last two depend on environment variables, so they
 * are set through ScopedEnv within the test.
 */
#include "CliArgs.h"
#include "CliOutput.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

using namespace sorv;
using namespace sorv::cli;
using namespace sorv::test;

TEST(CliTextTest, ArgumentsAreReadWithOptionsAnywhere) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> args;
        bool yes = false;
        bool rename = false;
    };
    // Only "--" is dropped, and only the first one: every word after it is kept as written, even
    // "--yes" or another "--". Before it, "--help" becomes the plain word help wherever it stands.
    // An unknown "-x" as the first word is kept, so that it can be reported as a command.
    const Case cases[] = {
        {{}, {}},
        {{"--yes", "tidy", "Downloads"}, {"tidy", "Downloads"}, true},
        {{"tidy", "Downloads", "-y"}, {"tidy", "Downloads"}, true},
        {{"undo", "last", "--rename"}, {"undo", "last"}, false, true},
        {{"tidy", "--help"}, {"tidy", "help"}},
        {{"--help", "tidy"}, {"help", "tidy"}},
        {{"tidy", "--", "-x"}, {"tidy", "-x"}},
        {{"tidy", "--", "--yes", "--"}, {"tidy", "--yes", "--"}},
        {{"tidy", "-"}, {"tidy", "-"}},
        {{"-x"}, {"-x"}},
        {{"-x", "tidy"}, {"-x", "tidy"}},
        {{"--", "--help"}, {"--help"}},
    };
    for (const Case& c : cases) {
        const Invocation inv = parseArguments(c.words);
        EXPECT_EQ(inv.args, c.args) << ::testing::PrintToString(c.words);
        EXPECT_EQ(inv.yes, c.yes) << ::testing::PrintToString(c.words);
        EXPECT_EQ(inv.rename, c.rename) << ::testing::PrintToString(c.words);
    }
}

TEST(CliTextTest, AnOptionAfterTheFirstWordThatDoesNotExistFails) {
    // In the last case the "--" comes after "-x", too late to protect it.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"tidy", "-x"}, {"list", "--force"}, {"tidy", "a", "-x", "--"}}) {
        try {
            parseArguments(words);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(words);
        } catch (const Failure& f) {
            EXPECT_EQ(f.code, 1);
            EXPECT_EQ(std::string(f.what()).find("Unknown option “-"), 0u) << f.what();
            EXPECT_NE(std::string(f.what()).find("”. Put -- before a folder name that starts with “-”."),
                      std::string::npos);
        }
    }
}

TEST(CliTextTest, UsageIsAskedForByNoWordOrHelpFirst) {
    EXPECT_TRUE(wantsUsage(parseArguments({})));
    EXPECT_TRUE(wantsUsage(parseArguments({"-h"})));
    // The "--" keeps "--help" from being turned into help, yet as the first word it still asks for
    // the usage text. "Help" with a capital does not.
    EXPECT_TRUE(wantsUsage(parseArguments({"--", "--help"})));
    EXPECT_FALSE(wantsUsage(parseArguments({"tidy", "--help"})));
    EXPECT_FALSE(wantsUsage(parseArguments({"Help"})));
}

TEST(CliTextTest, ControlCharactersAreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"Café ☕.txt", "Café ☕.txt"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"line\nforged", "line\\x0aforged"},
        {"cr\rtab\t", "cr\\x0dtab\\x09"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\x9b2J"}, // U+009B, a one-character CSI
        {"c1\xc2\x80 end\xc2\x9f", "c1\\x80 end\\x9f"},
        {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"}, // U+00A0 is not a control
        {"stray\x9b"
         "2J",
         "stray\\x9b2J"}, // not UTF-8: each bad byte escaped
        {"cut\xe2\x98", "cut\\xe2\\x98"},
        {"over\xc0\xaf", "over\\xc0\\xaf"}, // overlong "/"
        // Invisible and bidirectional format characters, which let a name pass for another.
        {"rlo\u202egpj.pdf", "rlo\\u202egpj.pdf"},
        {"\u202a\u202b\u202c\u202d", "\\u202a\\u202b\\u202c\\u202d"},
        {"\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},
        {"\u200e\u200f\u061c", "\\u200e\\u200f\\u061c"},
        {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"zero\u200bwidth\ufeff", "zero\\u200bwidth\\ufeff"},
        // Joiners shape emoji and many scripts, and the narrow no-break space is printed.
        {"\U0001f469\u200d\U0001f4bb \u200c 9:41\u202fAM", "\U0001f469\u200d\U0001f4bb \u200c 9:41\u202fAM"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(escaped(in), out) << ::testing::PrintToString(in);
}

TEST(CliTextTest, HomeIsAbbreviatedOnlyOnAComponentBoundary) {
    ScopedEnv home("HOME", "/home/ana");
    // "/home/ana2" begins with the same characters as the home path but is another folder, so a
    // plain prefix comparison would wrongly shorten it.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/ana", "~"},
        {"/home/ana/Downloads", "~/Downloads"},
        {"/home/ana2/Downloads", "/home/ana2/Downloads"},
        {"/home/an", "/home/an"},
        {"/srv/home/ana/x", "/srv/home/ana/x"},
        {"/tmp/x", "/tmp/x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(abbreviatingHome(in), out) << in;
    // shown does both steps: it shortens the home path and escapes the newline, byte 0a.
    EXPECT_EQ(shown("/home/ana/a\nb"), "~/a\\x0ab");

    // A trailing slash in HOME must not swallow the separator after the tilde.
    ScopedEnv slash("HOME", "/home/ana/");
    EXPECT_EQ(abbreviatingHome("/home/ana/Downloads"), "~/Downloads");
}

TEST(CliTextTest, DatesUseTheShortStylesOfTheUsersLocale) {
    ScopedEnv tz("TZ", "UTC");
    // ICU keeps its own default zone, so changing TZ is not enough and the zone has to be detected
    // again. adoptDefault takes ownership of the object passed in.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    const DateTime date = DateTime::fromUnix(1767606060); // 2026-01-05 09:41 UTC
    {
        ScopedEnv all("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(shortDateTime(date), "05.01.26, 09:41");
    }
    {
        // LC_ALL is unset because it outranks both other variables. With LANG alone the date would
        // come out in the German form, 05.01.26, so the result shows which variable was used.
        ScopedEnv all("LC_ALL", std::nullopt);
        ScopedEnv time("LC_TIME", "en_US.UTF-8");
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(shortDateTime(date), "1/5/26, 9:41\u202fAM") << "LC_TIME comes before LANG";
    }
}
