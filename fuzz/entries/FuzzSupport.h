#pragma once
// What several entries share: the date range that writes and reads back, scratch folders,
// and the checks every decoded rule goes through.

#include "model/Rule.h"
#include "values/DateTime.h"

#include <string>
#include <string_view>

namespace sorv::fuzz {

/// Whether `iso8601()` of the date gives a text `fromIso8601` reads back (years 0000–9999).
/// Dates beyond are not written soundly yet (outside the range the text does not read back;
/// far outside, the conversion is undefined); the entries stay inside it until that is mended,
/// and inputs that lie outside stay in the corpus.
bool writesBack(DateTime date);

/// A folder made once per process for the entry `name` (removed at exit).
const std::string& scratchFolder(std::string_view name);

/// Runs a decoded rule as a tidy would: its conditions against sample items (the prepared
/// matcher must agree with the plain one) and its action values as folder and name patterns.
void exerciseRule(const Rule& rule);

/// Checks a folder pattern's result against its promises: standardized, below `root` (or
/// the home folder when the pattern as written starts with "~").
void checkFolder(std::string_view pattern, const std::string& root, const std::string& result);

} // namespace sorv::fuzz
