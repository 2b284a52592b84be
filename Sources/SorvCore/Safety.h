#pragma once
// Verdicts on folders and scanned items: which folders may be tidied, which items are
// left alone and why.

#include <string>
#include <unordered_set>

namespace sorv::Safety {

/// Extensions of app libraries (lower case, no dot), never moved or entered.
[[nodiscard]] const std::unordered_set<std::string>& libraryPackages();

} // namespace sorv::Safety
