/*
 * Checks how Planner turns a folder pattern such as "{kind}/{year}" into text and then into a
 * path. expand fills in tokens from the item's values, a date and a counter; folder also splits
 * the result into pieces and keeps them below the root or the home folder. Dates depend on the
 * process environment, so the fixture fixes the time zone, locale and home folder, and single
 * tests override them for a block. The later tests cover the date code itself: its zone handling,
 * its agreement with ICU, and its use from many threads.
 */
#include "model/FolderPattern.h"
#include "model/FileItem.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace sorv;
using sorv::test::ScopedEnv;

namespace {

// The optional is dereferenced unchecked, so the text must be a valid ISO 8601 moment.
DateTime at(const char* iso) {
    return *DateTime::fromIso8601(iso);
}

// The default values for the case tables below; a case with a null values pointer uses these.
Planner::TokenValues photo() {
    return {.kindFolder = "Images", .ext = "jpg", .name = "photo", .source = "example.com"};
}

class FolderPatternTest : public ::testing::Test {
  protected:
    ScopedEnv tz{"TZ", "UTC"};
    // LC_ALL outranks LC_TIME and LANG, so setting it alone fixes the language of month names.
    ScopedEnv lcAll{"LC_ALL", "en_US.UTF-8"};
    ScopedEnv home{"HOME", "/home/tester"};
    const DateTime march5 = at("2026-03-05T09:41:00Z");
};

TEST_F(FolderPatternTest, ExpandsTokens) {
    // An empty extension and an absent source bring out the fallback texts "No extension" and
    // "Unknown source".
    Planner::TokenValues bare{.kindFolder = "Other", .ext = "", .name = "README", .source = std::nullopt};
    Planner::TokenValues slashy{
        .kindFolder = "Audio & Music", .ext = "mp3", .name = "AC/DC: Live", .source = "a:b/c"};
    // An unknown token is copied, not treated as an error. In "{{year}" the first brace is copied
    // and the scan still finds {year} after it, which gives "{2026".
    struct Case {
        const char* pattern;
        const Planner::TokenValues* values;
        int counter;
        const char* expected;
    } cases[] = {
        {"{year}-{month}", nullptr, 1, "2026-03"},
        {"{day}", nullptr, 1, "05"},
        {"{time}", nullptr, 1, "09.41"},
        {"{date} {name}", nullptr, 1, "2026-03-05 photo"},
        {"{monthName}", nullptr, 1, "March"},
        {"{kind}/{ext}/{EXT}", nullptr, 1, "Images/jpg/JPG"},
        {"{source}", nullptr, 1, "example.com"},
        {"{counter}", nullptr, 1, "1"},
        {"{counter}", nullptr, 10, "10"},
        {"no braces at all", nullptr, 1, "no braces at all"},
        // Texts in braces that are no token, and lone braces, are copied unchanged.
        {"{Year} {foo} {}", nullptr, 1, "{Year} {foo} {}"},
        {"{{year}", nullptr, 1, "{2026"},
        {"a { b", nullptr, 1, "a { b"},
        {"{name", nullptr, 1, "{name"},
        {"}{year}{", nullptr, 1, "}2026{"},
        {"{ext} {EXT}", &bare, 1, "No extension No extension"},
        {"{source}", &bare, 1, "Unknown source"},
        // Token values never add folder levels or colons.
        {"{name}", &slashy, 1, "AC-DC- Live"},
        {"{source}/{kind}", &slashy, 1, "a-b-c/Audio & Music"},
    };
    const auto values = photo();
    for (const auto& c : cases)
        EXPECT_EQ(Planner::expand(c.pattern, c.values ? *c.values : values, march5, c.counter), c.expected)
            << c.pattern;
}

TEST_F(FolderPatternTest, UpperCasesNonAsciiExtensions) {
    Planner::TokenValues v{.kindFolder = "Other", .ext = "ñé", .name = "x", .source = std::nullopt};
    // Each of these letters takes two bytes in UTF-8, so upper-casing byte by byte with ASCII
    // rules would leave them unchanged.
    EXPECT_EQ(Planner::expand("{EXT}", v, march5, 1), "ÑÉ");
}

TEST_F(FolderPatternTest, ResolvesFolderPatterns) {
    const std::string root = "/data/Downloads";
    // A name and a source that are both "~" show whether a token's value can be mistaken for the
    // home folder.
    Planner::TokenValues tildeName{.kindFolder = "PDFs", .ext = "pdf", .name = "~", .source = "~"};
    // Pieces are trimmed, and empty, "." and ".." pieces are dropped instead of followed. So
    // "a/../../b/./c" becomes a/b/c below the root, and "~/../.." stays at the home folder. A
    // leading slash does not make the path absolute, and "~" selects the home folder only as a
    // whole first piece, so "~user" is an ordinary name.
    struct Case {
        const char* pattern;
        const Planner::TokenValues* values;
        const char* expected;
    } cases[] = {
        {" \tInvoices / {year} \t", nullptr, "/data/Downloads/Invoices/2026"},
        {"Screenshots/{year}", nullptr, "/data/Downloads/Screenshots/2026"},
        {"~/Documents/Archive/{year}-{month}", nullptr, "/home/tester/Documents/Archive/2026-03"},
        {"~", nullptr, "/home/tester"},
        {" ~ ", nullptr, "/home/tester"},
        {"~/", nullptr, "/home/tester"},
        {"../Elsewhere", nullptr, "/data/Downloads/Elsewhere"},
        {"./Elsewhere", nullptr, "/data/Downloads/Elsewhere"},
        {"a/../../b/./c", nullptr, "/data/Downloads/a/b/c"},
        {"~/../..", nullptr, "/home/tester"},
        {"/Archive", nullptr, "/data/Downloads/Archive"},
        {"", nullptr, "/data/Downloads"},
        {"///", nullptr, "/data/Downloads"},
        {" / . / .. / ", nullptr, "/data/Downloads"},
        {"~user/x", nullptr, "/data/Downloads/~user/x"},
        // Only the pattern as written can make the home folder the base, never a token.
        {"{name}", &tildeName, "/data/Downloads/~"},
        {"{name}/in", &tildeName, "/data/Downloads/~/in"},
        {"{source}", &tildeName, "/data/Downloads/~"},
        {"{name}.pdf", &tildeName, "/data/Downloads/~.pdf"},
    };
    const auto values = photo();
    for (const auto& c : cases)
        EXPECT_EQ(Planner::folder(c.pattern, root, c.values ? *c.values : values, march5, 1), c.expected)
            << "'" << c.pattern << "'";
}

TEST_F(FolderPatternTest, TakesTokenValuesFromTheItem) {
    // Only the last dot separates the extension, so the name keeps "Q1 report.final". The
    // extension is lower-cased for {ext} although the file has "PDF".
    FileItem report("/in/Q1 report.final.PDF", std::nullopt, std::nullopt, FileKind::pdf, 10, false, false,
                    false);
    report.whereFrom = {"not a url", "https://www.example.com/files/q1?token=secret"};
    EXPECT_EQ(Planner::expand("{kind}|{name}|{ext}|{EXT}|{source}", report, march5, 3),
              "PDFs|Q1 report.final|pdf|PDF|example.com");
    FileItem tilde("/in/~.pdf", std::nullopt, std::nullopt, FileKind::pdf, 10, false, false, false);
    EXPECT_EQ(Planner::folder("{name}/{source}", "/r", tilde, march5, 1), "/r/~/Unknown source");
}

TEST_F(FolderPatternTest, DropsFolderPiecesHoldingNul) {
    // The length is given because a string built from a bare literal would end at the NUL. The 17
    // bytes are 5 for "Keep/", 9 for the piece with its NUL, and 3 for "Too".
    const std::string pattern("Keep/bad\0name/Too", 17);
    // The piece is dropped whole; it is not shortened to "bad".
    EXPECT_EQ(Planner::folder(pattern, "/r", photo(), march5, 1), "/r/Keep/Too");
}

TEST_F(FolderPatternTest, MonthNameFollowsTheUserLocaleAndNothingElseDoes) {
    // A null pointer means the variable is unset. The cases walk the order of precedence, LC_ALL,
    // then LC_TIME, then LANG, and end with English when none names a language.
    struct Case {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* monthName;
    } cases[] = {
        {"fr_FR.UTF-8", nullptr, "en_US.UTF-8", "mars"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "März"},
        {nullptr, nullptr, "fr_FR.UTF-8", "mars"},
        {nullptr, nullptr, "ar_EG.UTF-8", "مارس"},
        {nullptr, nullptr, "C", "March"},
        {nullptr, nullptr, nullptr, "March"},
    };
    for (const auto& c : cases) {
        // This has to override the fixture's LC_ALL even when the case has none, or English would
        // win in every case.
        ScopedEnv all("LC_ALL", c.lcAll ? std::optional<std::string>(c.lcAll) : std::nullopt);
        ScopedEnv time("LC_TIME", c.lcTime ? std::optional<std::string>(c.lcTime) : std::nullopt);
        ScopedEnv lang("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        EXPECT_EQ(Planner::expand("{monthName}", photo(), march5, 1), c.monthName) << c.monthName;
        // Dated folder names and numeric tokens keep Western digits and English words.
        EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 09.41");
        EXPECT_EQ(Planner::expand("{date} {time}", photo(), march5, 1), "2026-03-05 09.41");
    }
}

TEST_F(FolderPatternTest, DatesFollowTheCurrentTimeZone) {
    EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 09.41");
    {
        ScopedEnv berlin("TZ", "Europe/Berlin");
        // Berlin is one hour ahead of UTC in early March, so 09.41 becomes 10.41.
        EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 10.41");
        // Late on New Year's Eve in UTC is already the next year in Berlin.
        EXPECT_EQ(Planner::expand("{year}/{month}/{day}", photo(), at("2026-12-31T23:30:00Z"), 1),
                  "2027/01/01");
    }
    // The variable is back to UTC here, so the zone may not be remembered from the earlier call.
    EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 09.41");
}

// One plan is worked out in one zone: a change of zone while it is built does not split it,
// and the next one follows the change.
TEST_F(FolderPatternTest, AZoneHeldForAPlanOutlastsAChangeOfZone) {
    {
        // Taken while TZ is still UTC. It must come before the change below, since it holds the
        // zone in force when it is made.
        const Planner::SameZone held;
        ScopedEnv berlin("TZ", "Europe/Berlin");
        EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 09.41");
        {
            ScopedEnv tokyo("TZ", "Asia/Tokyo");
            // An inner hold takes the zone current at its own start, Tokyo, nine hours ahead:
            // 09.41 becomes 18.41.
            const Planner::SameZone inner;
            EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 18.41");
        }
        // The end of the inner hold brings back the outer one, so the answer is UTC again and not
        // the Berlin value that TZ now has.
        EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 09.41");
    }
    ScopedEnv berlin("TZ", "Europe/Berlin");
    EXPECT_EQ(Planner::datedFolderName(march5), "Tidied 2026-03-05 at 10.41");
}

// The token patterns are written without ICU's formatter; a quoted literal in front sends
// the same pattern through it, so the two must agree on every moment, in every zone, across
// daylight-saving changes, midnights that a zone skipped or repeated, and old and far dates.
TEST_F(FolderPatternTest, TokenDatesAgreeWithTheCalendar) {
    const std::string patterns[] = {"yyyy", "MM", "dd", "yyyy-MM-dd", "HH.mm"};
    // Besides whole-hour zones, these include offsets with 30 or 45 minutes, a half-hour
    // daylight-saving shift at Lord Howe, and Apia, which skipped a whole day in 2011.
    const char* zones[] = {"UTC",
                           "Europe/Berlin",
                           "America/Sao_Paulo",
                           "Pacific/Apia",
                           "Australia/Lord_Howe",
                           "Asia/Kathmandu",
                           "America/St_Johns"};
    std::vector<DateTime> moments;
    // The step is 97 days plus almost an hour, so the time of day moves on with each sample and 24
    // steps nearly cover the clock. The quarter second adds fractional times, and negative values
    // cover dates before 1970.
    for (double t = -12.0e9; t < 12.0e9; t += 86400.0 * 97 + 3599.25) // 1589 to 2350
        moments.push_back(DateTime::fromUnix(t));
    // Moments on both sides of an edge. 2011-12-29T10:00Z is the midnight at which Apia jumped
    // over 30 December, and 2019-02-17T02:00Z is the midnight that São Paulo turned back to 23:00.
    // A fraction just before 1970 would give the wrong day if it were rounded towards zero.
    for (const char* iso :
         {"2011-12-29T09:59:59Z", "2011-12-29T10:00:00Z", "2019-02-17T01:59:59.999Z", "2019-02-17T02:00:00Z",
          "2026-03-29T00:59:59.5Z", "2026-10-25T01:00:00Z", "1969-12-31T23:59:59.999Z",
          "1583-01-01T00:00:00Z", "1582-12-31T12:00:00Z", "9999-12-31T23:59:59Z", "1500-06-01T00:00:00Z"})
        moments.push_back(at(iso));
    // The "|" is added by hand to the direct result to match the quoted literal in the other
    // pattern: both sides read "|2026" for "yyyy" in that year.
    for (const char* zone : zones) {
        ScopedEnv tzHere("TZ", zone);
        for (const std::string& pattern : patterns)
            for (const DateTime& d : moments)
                EXPECT_EQ("|" + Planner::fmt(pattern, d, Planner::kPosixLocale),
                          Planner::fmt("'|'" + pattern, d, Planner::kPosixLocale))
                    << zone << " " << pattern << " " << d.unix();
    }
}

TEST_F(FolderPatternTest, FormattingFromManyThreadsGivesEachItsOwnAnswer) {
    std::vector<std::thread> threads;
    // One counter per thread, so the threads need no lock; the totals are read after all have
    // joined.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread formats a different date, from 1 January for t = 0 to 6 August for t = 7
            // (217 days later), so a result leaking from another thread would not match.
            const DateTime d = at("2026-01-01T00:00:00Z").adding(86400.0 * 31 * t);
            const std::string expected = Planner::fmt("yyyy-MM-dd", d, Planner::kPosixLocale);
            for (int i = 0; i < 2000; ++i)
                if (Planner::fmt("yyyy-MM-dd", d, Planner::kPosixLocale) != expected) ++wrong[t];
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
}

} // namespace
