#pragma once
// Comparison keys of texts, the same on every machine whatever its language.
// Stateless; any thread may call them.

#include <string>
#include <string_view>

namespace sorv::TextKey {

/// Ignores letter case, diacritics and character width: NFC, locale-free case folding,
/// nonspacing marks dropped, wide and narrow forms replaced by their decomposition, NFC.
std::string fold(std::string_view text);

/// Ignores letter case only: NFC, then the root locale's lower-case mapping.
std::string lower(std::string_view text);

/// Canonical composition (NFC) only: texts that differ only in Unicode normalization,
/// such as names from other systems, compare equal after it. Letter case is kept.
std::string nfc(std::string_view text);

/// The text without the spaces and tabs at either end. Values people type (rule values,
/// patterns, ignore entries) are compared this way; other white space is part of them.
std::string_view trimBlanks(std::string_view text);

} // namespace sorv::TextKey

namespace sorv::Plural {

/// "1 file", "0 files", "2 copies" (with `plural` "copies"), "-1 items".
std::string of(long long count, std::string_view word);
std::string of(long long count, std::string_view word, std::string_view plural);

} // namespace sorv::Plural
