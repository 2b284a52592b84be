/*
 * Makes comparison keys from text and formats counted words. ASCII input to fold and lower takes a
 * short path without ICU; other text is converted to UTF-16, composed, changed and written back as
 * UTF-8. Composing first lets the same letter give one key whether its accent was stored joined or
 * apart.
 */
#include "values/TextKey.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <optional>

namespace sorv::TextKey {

namespace {

icu::UnicodeString compose(const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return s;
    icu::UnicodeString out = nfc->normalize(s, status);
    return U_FAILURE(status) ? s : out;
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// ASCII text is its own composed, width-folded and mark-free form, and its case folds to
// plain lower case: paths and names are mostly ASCII, and a tidy folds three per item.
std::optional<std::string> asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace

std::string fold(std::string_view text) {
    // For "É" the steps below give "é", then "e" plus a combining acute, then "e".
    if (auto ascii = asciiLowered(text)) return std::move(*ascii);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString s = compose(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
    s.foldCase(U_FOLD_CASE_DEFAULT);

    // Width: wide and narrow compatibility forms become what they stand for.
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    // ICU calls do nothing once status holds a failure, so the single check after this covers both
    // instances.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return utf8(s);
    icu::UnicodeString widthFolded;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        const int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        // Only width variants are mapped: half-width "ｶ" becomes "カ", while "²" stays, though NFKD
        // alone would make it "2".
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            icu::UnicodeString one(c);
            UErrorCode st = U_ZERO_ERROR;
            icu::UnicodeString mapped = nfkd->normalize(one, st);
            widthFolded += U_SUCCESS(st) ? mapped : one;
        } else {
            widthFolded += c;
        }
        // Characters above U+FFFF take two UTF-16 units; a step of one would land inside the pair.
        i += U16_LENGTH(c);
    }
    // Width folding can expose capitals (full-width "Ａ" → "A"), so fold case once more.
    widthFolded.foldCase(U_FOLD_CASE_DEFAULT);

    // Diacritics: decompose and drop the nonspacing marks.
    icu::UnicodeString decomposed = nfd->normalize(widthFolded, status);
    // Without a decomposition the accents stay, but case and width are already folded.
    if (U_FAILURE(status)) return utf8(compose(widthFolded));
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare += c;
        i += U16_LENGTH(c);
    }
    // Decomposing also splits Hangul syllables into letters that are not marks; composing joins
    // them again.
    return utf8(compose(bare));
}

std::string lower(std::string_view text) {
    if (auto ascii = asciiLowered(text)) return std::move(*ascii);
    icu::UnicodeString s = compose(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
    // The root locale keeps keys independent of the user's language: "I" becomes "i" under Turkish
    // settings too.
    s.toLower(icu::Locale::getRoot());
    return utf8(s);
}

std::string nfc(std::string_view text) {
    return utf8(compose(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))));
}

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const size_t b = text.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    const size_t e = text.find_last_not_of(kBlanks);
    // Both ends are inclusive: " ab" has b = 1 and e = 2, hence length 2.
    return text.substr(b, e - b + 1);
}

} // namespace sorv::TextKey

namespace sorv::Plural {

std::string of(long long count, std::string_view word) {
    std::string out = std::to_string(count) + " " + std::string(word);
    // Zero and negative counts take the "s" as well: "0 files", "1 file".
    if (count != 1) out += 's';
    return out;
}

std::string of(long long count, std::string_view word, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? word : plural);
}

} // namespace sorv::Plural
