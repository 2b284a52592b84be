#pragma once
// What several entries share: the date range that writes and reads back, scratch folders,
// and the checks every decoded rule goes through.

#include "model/Rule.h"
#include "values/DateTime.h"

#include <string>
#include <string_view>

namespace sorv::fuzz {

/// The date that `fromIso8601(date.iso8601())` gives: whole seconds, held to the years
/// 0000–9999 (the earliest for a value that is not a number).
DateTime asWrittenInIso(DateTime date);

/// A folder made once per process for the entry `name` (removed at exit).
const std::string& scratchFolder(std::string_view name);

/// Runs a decoded rule as a tidy would: its conditions against sample items (the prepared
/// matcher must agree with the plain one) and its action values as folder and name patterns.
void exerciseRule(const Rule& rule);

/// Checks a folder pattern's result against its promises: standardized, below `root` (or
/// the home folder when the pattern as written starts with "~").
void checkFolder(std::string_view pattern, const std::string& root, const std::string& result);

} // namespace sorv::fuzz
