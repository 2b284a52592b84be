#pragma once
// The order in which the file manager lists names: by the user's locale, numbers by their
// value ("file 2" before "file 10"), letter case and accents deciding only ties.
//
// ICU's collator decides. A sort key from ICU costs a few thousand instructions a name, so
// where every name is printable ASCII the same keys are made from a table that is read off
// the collator once per locale: one weight per character and the place of numbers among them.
// A collator for which such a table cannot give ICU's order (ASCII letters joined into one,
// weights that do not line up by character, ignorable characters, settings other than the
// plain tertiary strength) is always asked itself, and so is every list holding a name of
// other characters. Any thread may call.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::NameOrder {

/// The positions of `names` in the file manager's order for the ICU locale `localeId`;
/// stable (equal names keep their order).
[[nodiscard]] std::vector<std::size_t> of(const std::vector<std::string_view>& names,
                                          const std::string& localeId);

/// The same, always from ICU's own sort keys: what the table must agree with.
[[nodiscard]] std::vector<std::size_t> byCollator(const std::vector<std::string_view>& names,
                                                  const std::string& localeId);

/// Whether names of printable ASCII are ordered from the table for `localeId`.
[[nodiscard]] bool hasAsciiTable(const std::string& localeId);

} // namespace sorv::NameOrder
