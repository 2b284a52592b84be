// The learner's name patterns, and the JSON form of its seen list.
#include "journal/Learner.h"

#include "values/PathText.h"
#include "values/TextKey.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace sorv {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Compiled once; a RegexPattern may be shared by threads, each making its own matcher.
const icu::RegexPattern* compiled(const char16_t* source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse;
    icu::RegexPattern* p = icu::RegexPattern::compile(icu::UnicodeString(source), 0, parse, status);
    return U_SUCCESS(status) ? p : nullptr;
}

// Two stars with only separators between them say no more than one star.
const icu::RegexPattern* starsPattern() {
    static const icu::RegexPattern* p = compiled(uR"(\*[\s._:\-()\[\]]*\*)");
    return p;
}

// Separators left dangling at the end once the numbers are gone.
const icu::RegexPattern* trailingPattern() {
    static const icu::RegexPattern* p = compiled(uR"([\s._\-()]+$)");
    return p;
}

bool isNumber(UChar32 c) {
    return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isLetter(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

icu::UnicodeString starNumbers(const icu::UnicodeString& stem) {
    icu::UnicodeString out;
    bool inRun = false;
    for (int32_t i = 0; i < stem.length();) {
        const UChar32 c = stem.char32At(i);
        if (isNumber(c)) {
            if (!inRun) out += u'*';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
        i += U16_LENGTH(c);
    }
    return out;
}

} // namespace

std::string Learner::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string Learner::pattern(std::string_view name) {
    const std::string lower = TextKey::lower(name);
    const std::string ext = path::pathExtension(lower);
    const std::string stemText = ext.empty() ? lower : lower.substr(0, lower.size() - ext.size() - 1);
    const icu::UnicodeString stem = unicode(stemText);

    icu::UnicodeString result = starNumbers(stem);
    const icu::RegexPattern* stars = starsPattern();
    const icu::RegexPattern* trailing = trailingPattern();
    if (!stars || !trailing) return escape(lower);

    // A matcher keeps a reference to its input, so each round gets a fresh one.
    UErrorCode status = U_ZERO_ERROR;
    for (;;) {
        std::unique_ptr<icu::RegexMatcher> m(stars->matcher(result, status));
        if (U_FAILURE(status) || !m->find()) break;
        icu::UnicodeString next = m->replaceFirst(icu::UnicodeString(u"*"), status);
        m.reset();
        if (U_FAILURE(status)) break;
        result = next;
    }
    if (U_SUCCESS(status)) {
        std::unique_ptr<icu::RegexMatcher> t(trailing->matcher(result, status));
        if (U_SUCCESS(status)) {
            icu::UnicodeString trimmed = t->replaceAll(icu::UnicodeString(), status);
            t.reset();
            result = trimmed;
        }
    }
    if (U_FAILURE(status)) return escape(lower);

    int letters = 0;
    for (int32_t i = 0; i < result.length();) {
        const UChar32 c = result.char32At(i);
        if (isLetter(c)) ++letters;
        i += U16_LENGTH(c);
    }
    if (letters >= 3 && result != stem) {
        std::string generalised = utf8(result);
        if (!ext.empty()) generalised += "." + ext;
        // A pattern that no longer matches its own name (the stripped ")" of "cv (english).pdf")
        // would teach a lesson that never blocks the item it was learned from.
        if (Lesson::patternMatches(generalised, lower)) return generalised;
    }
    return escape(lower);
}

namespace json {

template <> Learner::Seen as<Learner::Seen>(const Json& value) {
    const Json& o = object(value);
    Learner::Seen s;
    s.path = required<std::string>(o, "path");
    s.fsid0 = required<int>(o, "fsid0");
    s.fsid1 = required<int>(o, "fsid1");
    s.inode = required<std::uint64_t>(o, "inode");
    s.at = required<DateTime>(o, "at");
    return s;
}

} // namespace json

Json toJson(const Learner::Seen& s) {
    Json o = Json::object();
    o["path"] = s.path;
    o["fsid0"] = s.fsid0;
    o["fsid1"] = s.fsid1;
    o["inode"] = s.inode;
    o["at"] = toJson(s.at);
    return o;
}

std::string Learner::seenKey(const Uuid& profileID) {
    return "learnSeen." + profileID.text();
}

} // namespace sorv
