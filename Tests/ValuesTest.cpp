/*
 * Pins down the edge behaviour of the small value types: dates, UUIDs, Base64, JSON access, path
 * text and UTF-8 checks. Most tests run a table of inputs through a function and compare with
 * fixed results, and parsers are checked against their writers so that the two stay in step.
 * Refusal has two shapes here: the text parsers return an empty optional, while the JSON helpers
 * throw JsonError. The path and UTF-8 tests also sweep texts across the edges of eight-byte words,
 * where a word-at-a-time scan is easiest to get wrong.
 */
#include "values/Bytes.h"
#include "values/DateTime.h"
#include "values/Json.h"
#include "values/PathText.h"
#include "values/Uuid.h"

#include <gtest/gtest.h>
#include <limits>

using namespace sorv;

TEST(DateTimeTest, ConvertsBetweenThe2001And1970Bases) {
    // The bases lie 11323 days apart (31 years with 8 leap days), and 11323 * 86400 = 978307200.
    EXPECT_EQ(DateTime::fromUnix(978307200.0).sinceReference, 0.0);
    EXPECT_EQ(DateTime{0}.unix(), 978307200.0);
    // One second past the 2001 base plus 500000000 ns gives 1.5.
    timespec ts{978307201, 500000000};
    EXPECT_DOUBLE_EQ(DateTime::fromTimespec(ts).sinceReference, 1.5);
}

TEST(DateTimeTest, ReadsAndWritesStrictIso8601) {
    // An empty since2001 means the text must be refused. The leap day entry is 8459 days and 12
    // hours: 730857600 + 43200 = 730900800.
    struct Case {
        const char* text;
        std::optional<double> since2001;
    } cases[] = {
        {"2001-01-01T00:00:00Z", 0.0},
        {"2000-12-31T23:59:59Z", -1.0},
        {"2024-02-29T12:00:00Z", 730900800.0},
        {"2023-02-29T12:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-01-01T24:00:00Z", std::nullopt},
        {"2024-01-01T00:00:00", std::nullopt},
        {"2024-01-01T00:00:00.5Z", std::nullopt},
        {"2024-01-01 00:00:00Z", std::nullopt},
        {"2024-01-01T00:00:00+01:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = DateTime::fromIso8601(c.text);
        // Stops the test on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(d.has_value(), c.since2001.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(d->sinceReference, *c.since2001) << c.text;
            EXPECT_EQ(d->iso8601(), c.text);
        }
    }
    // Fractions round down, not towards zero; cutting off -0.5 to 0 would give the first second of
    // 2001 instead.
    EXPECT_EQ(DateTime{-0.5}.iso8601(), "2000-12-31T23:59:59Z");
}

TEST(DateTimeTest, WritesOnlyDatesItCanReadClampingAtTheEdgesOfTheFourDigitYears) {
    // The limits come from the parser itself, so the cases below sit exactly on the edges of what
    // it can read.
    const double earliest = DateTime::fromIso8601("0000-01-01T00:00:00Z")->sinceReference;
    const double latest = DateTime::fromIso8601("9999-12-31T23:59:59Z")->sinceReference;
    // NaN has no order, so its result is a fixed choice: the earliest date. 9.3e18 exceeds 2^63
    // (about 9.22e18), and converting such a double to a 64-bit integer is undefined in C++, so
    // the clamp has to come before any such conversion. latest + 0.9 still rounds down to the last
    // second, while earliest - 0.5 would round into the year before 0000 and is clamped.
    struct Case {
        double since2001;
        const char* text;
    } cases[] = {
        {1e300, "9999-12-31T23:59:59Z"},
        {-1e300, "0000-01-01T00:00:00Z"},
        {std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59Z"},
        {-std::numeric_limits<double>::infinity(), "0000-01-01T00:00:00Z"},
        {std::numeric_limits<double>::quiet_NaN(), "0000-01-01T00:00:00Z"},
        {9.3e18, "9999-12-31T23:59:59Z"}, // beyond a 64-bit count of seconds
        {earliest, "0000-01-01T00:00:00Z"},
        {earliest - 0.5, "0000-01-01T00:00:00Z"},
        {latest + 0.9, "9999-12-31T23:59:59Z"},
        {latest + 1, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        const std::string text = DateTime{c.since2001}.iso8601();
        EXPECT_EQ(text, c.text) << c.since2001;
        EXPECT_TRUE(DateTime::fromIso8601(text)) << text;
    }
}

TEST(UuidTest, RandomIsVersion4AndUpperCase) {
    const Uuid u = Uuid::random();
    const std::string t = u.text();
    ASSERT_EQ(t.size(), 36u);
    // In the 8-4-4-4-12 layout, index 14 opens the third group and holds the version digit. Index
    // 19 opens the fourth, whose top two bits are the variant 10, leaving 8, 9, A or B.
    EXPECT_EQ(t[14], '4');
    EXPECT_NE(std::string("89AB").find(t[19]), std::string::npos);
    for (char c : t)
        EXPECT_FALSE(c >= 'a' && c <= 'z');
    EXPECT_NE(Uuid::random(), u);
}

TEST(UuidTest, ParsesEitherCaseAndRejectsOtherText) {
    auto a = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Uuid::parse(a->text()), a);
    // In order: empty, no hyphens, one digit short, a letter that is not hexadecimal, and braces
    // around a valid text.
    for (const char* bad : {"", "0f8fad5bd9cb469fa16570867728950e", "0f8fad5b-d9cb-469f-a165-70867728950",
                            "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e}"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(BytesTest, Base64RoundTripsAndRejectsBadText) {
    // Lengths 0 to 6 cover each remainder modulo 3, and so no padding, one "=" and two.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        Bytes b(s.begin(), s.end());
        auto back = base64Decode(base64Encode(b));
        ASSERT_TRUE(back) << s;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(base64Encode(Bytes{'f', 'o', 'o', 'b', 'a'}), "Zm9vYmE=");
    // In order: a length that is no multiple of four, a character outside the alphabet, a single
    // digit before the padding, and a digit after padding.
    for (const char* bad : {"Zm9", "Zm9v!A==", "Z===", "Zm=v"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(JsonTest, StrictTypes) {
    const Json doc = json::parse(R"({"i": 5, "r": 5.0, "f": 5.5, "n": null, "b": true, "s": "x",
        "u": 18446744073709551615, "neg": -3, "big": 9223372036854775808})");
    // A number with a zero fraction counts as an integer, so 5.0 reads as 5 while 5.5 throws.
    // "big" is 2^63, one more than a signed 64-bit integer holds, and must throw rather than wrap.
    EXPECT_EQ(json::required<std::int64_t>(doc, "i"), 5);
    EXPECT_EQ(json::required<std::int64_t>(doc, "r"), 5);
    EXPECT_THROW(json::required<std::int64_t>(doc, "f"), JsonError);
    EXPECT_THROW(json::required<std::int64_t>(doc, "big"), JsonError);
    EXPECT_EQ(json::required<double>(doc, "i"), 5.0);
    EXPECT_EQ(json::required<std::uint64_t>(doc, "u"), 18446744073709551615ull);
    EXPECT_THROW(json::required<std::uint64_t>(doc, "neg"), JsonError);
    EXPECT_THROW(json::required<bool>(doc, "i"), JsonError);
    EXPECT_THROW(json::required<std::string>(doc, "i"), JsonError);
    // For optional, null and a missing key are the same; required throws on null.
    EXPECT_FALSE(json::optional<std::string>(doc, "n"));
    EXPECT_FALSE(json::optional<std::string>(doc, "missing"));
    EXPECT_THROW(json::required<std::string>(doc, "n"), JsonError);
    EXPECT_EQ(json::value<std::string>(doc, "missing", "d"), "d");
    // The default stands in for a missing key only; a value of the wrong type still throws, so a
    // bad setting isn't hidden.
    EXPECT_THROW(json::value<std::string>(doc, "b", "d"), JsonError);
    // Looking up a key in something that is not an object is an error even for optional.
    EXPECT_THROW(json::optional<int>(Json::array(), "x"), JsonError);
}

TEST(JsonTest, EncodingRefusesGarbage) {
    // JSON has no way to write NaN or infinity, and the byte 0xff cannot occur in UTF-8, so dump
    // throws instead of writing text that would not read back.
    EXPECT_THROW(json::dump(Json{{"x", std::nan("")}}), JsonError);
    EXPECT_THROW(json::dump(Json::array({std::numeric_limits<double>::infinity()})), JsonError);
    EXPECT_THROW(json::dump(Json("a\xff")), JsonError);
    EXPECT_THROW(json::parse("{\"a\": \"\xff\"}"), JsonError);
    EXPECT_THROW(json::parse("{"), JsonError);
    // Output is compact, has its keys in sorted order and leaves "/" unescaped.
    EXPECT_EQ(json::dump(Json{{"b", 1}, {"a", "x/y"}}), R"({"a":"x/y","b":1})");
    EXPECT_EQ(json::dump(json::parse("12")), "12");
}

TEST(JsonTest, DatesAreSecondsSince2001AndRoundTripExactly) {
    const DateTime d{123456789.123456789};
    const Json j = toJson(d);
    // Equality is exact, so dump must write enough digits to recover the very same double.
    EXPECT_EQ(json::as<DateTime>(json::parse(json::dump(j))), d);
}

TEST(PathTextTest, LexicalHelpers) {
    // Only standardize resolves "." and ".."; the other helpers work on the text as given, so the
    // parent of "/a//b/./c/" keeps its "//" and "/.". A ".." at the root is dropped, but a
    // relative path keeps those it cannot resolve: "a/../../b" becomes "../b". A leading or
    // trailing dot makes no extension.
    struct Case {
        const char* in;
        const char* standardized;
        const char* last;
        const char* parent;
        const char* ext;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/c.txt", "c.txt", "/a/b", "txt"},
        {"/a//b/./c/", "/a/b/c", "c", "/a//b/.", ""},
        {"/a/b/../c", "/a/c", "c", "/a/b/..", ""},
        {"/..", "/", "..", "/", ""},
        {"/", "/", "/", "/", ""},
        {"/x/.bashrc", "/x/.bashrc", ".bashrc", "/x", ""},
        {"/x/name.", "/x/name.", "name.", "/x", ""},
        {"/x/Backup.tar.GZ", "/x/Backup.tar.GZ", "Backup.tar.GZ", "/x", "GZ"},
        {"rel/x.y", "rel/x.y", "x.y", "rel", "y"},
        {"../up/x", "../up/x", "x", "../up", ""},
        {"a/../../b", "../b", "b", "a/../..", ""},
        {"./a", "a", "a", ".", ""},
        {".", ".", ".", "", ""},
        {"a/..", ".", "..", "a", ""},
        {"/a/.b/..c/...", "/a/.b/..c/...", "...", "/a/.b/..c", ""},
        {"//", "/", "/", "/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path::standardize(c.in), c.standardized) << c.in;
        EXPECT_EQ(path::lastComponent(c.in), c.last) << c.in;
        EXPECT_EQ(path::deletingLastComponent(c.in), c.parent) << c.in;
        EXPECT_EQ(path::pathExtension(c.in), c.ext) << c.in;
    }
    // A path told standard is passed on as it stands, so only a true standard form may say so.
    for (const char* p : {"/a/b", "/", "rel/x.y", ".bashrc", "/a/.b/..c/...", "/x/name."})
        EXPECT_TRUE(path::isStandard(p)) << p;
    // isStandard is stricter than being unchanged by standardize: "." comes out of that as it went
    // in, yet is refused here.
    for (const char* p : {"", ".", "..", "/a/", "/a//b", "/a/./b", "/a/../b", "../x", "/..", "//", "a/."})
        EXPECT_FALSE(path::isStandard(p)) << p;
    // Every text of "/", "." and "a" up to seven long, at each place in an eight-byte word
    // (slashes are found a word at a time), against the rule: not empty, and "/" or ending
    // in no "/" with no empty, "." or ".." component.
    auto rule = [](std::string_view p) {
        if (p.empty()) return false;
        if (p == "/") return true;
        if (p.back() == '/') return false;
        // Walks the components after a leading slash. In "/a//b" the part from 1 is "a", then the
        // one from 3 is empty and fails. The last component ends at p.size(), so at becomes size +
        // 1 and the loop ends.
        for (size_t at = p.front() == '/' ? 1 : 0; at <= p.size();) {
            const size_t end = std::min(p.find('/', at), p.size());
            const std::string_view part = p.substr(at, end - at);
            if (part.empty() || part == "." || part == "..") return false;
            at = end + 1;
        }
        return true;
    };
    std::vector<std::string> texts{""};
    // Each pass extends the texts of the previous length by one character. The index runs down
    // from the size at the start of the pass, so texts appended meanwhile are not visited in it.
    // The result is 1 + 3 + 9 + ... + 2187 = 3280 texts.
    for (size_t length = 1; length <= 7; ++length)
        for (size_t i = texts.size(); i-- > 0;)
            if (texts[i].size() == length - 1)
                for (char c : {'/', '.', 'a'})
                    texts.push_back(texts[i] + c);
    // Prefixes of 6, 7 and 8 characters move the varied part across the first word's edge, and the
    // longer one does so without a leading slash.
    for (const std::string prefix : {"", "/aaaaa", "/aaaaaa", "/aaaaaaa", "bbbbbbbbbbbbbb"})
        for (const auto& text : texts) {
            const std::string p = prefix + text;
            ASSERT_EQ(path::isStandard(p), rule(p)) << p;
        }
    // Only the last extension goes, and a name that merely starts with a dot has none.
    EXPECT_EQ(path::deletingPathExtension("Backup.tar.gz"), "Backup.tar");
    EXPECT_EQ(path::deletingPathExtension(".bashrc"), ".bashrc");
    EXPECT_EQ(path::appending("/a/", "b"), "/a/b");
    EXPECT_EQ(path::appending("/", "b"), "/b");
}

TEST(PathTextTest, TildeExpansionUsesTheGivenHome) {
    // The given home serves a bare "~" or "~/" at the start. "~name" means that user's own home,
    // so "~root" ignores the given one, and an unknown user leaves the text unchanged.
    EXPECT_EQ(path::expandTilde("~", "/home/u"), "/home/u");
    EXPECT_EQ(path::expandTilde("~/Downloads", "/home/u"), "/home/u/Downloads");
    EXPECT_EQ(path::expandTilde("/a/~", "/home/u"), "/a/~");
    EXPECT_EQ(path::expandTilde("~nosuchuser-xyz/a", "/home/u"), "~nosuchuser-xyz/a");
    EXPECT_EQ(path::expandTilde("~root", "/home/u"), "/root");
}

TEST(PathTextTest, Utf8Validity) {
    EXPECT_TRUE(path::isValidUtf8("café ✓ 𝄞"));
    // In order: a byte UTF-8 does not use, a sequence cut short, an overlong form of "/", the
    // surrogate U+D800, and U+110000, just above the highest code point.
    for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(path::isValidUtf8(bad));
    // Long ASCII runs are read eight bytes at a time: a bad byte or a good sequence at, just
    // before or just after each word's edge is still seen.
    for (size_t prefix = 0; prefix <= 17; ++prefix) {
        SCOPED_TRACE(prefix);
        const std::string ascii(prefix, 'a');
        EXPECT_TRUE(path::isValidUtf8(ascii + "\xc3\xa9" + ascii + "b"));
        // Nine more characters follow the bad byte, so at least one full word of good text comes
        // after it and must not hide it.
        EXPECT_FALSE(path::isValidUtf8(ascii + "\xff" + std::string(9, 'c')));
        EXPECT_FALSE(path::isValidUtf8(ascii + "\xe2\x9c"));
    }
}
