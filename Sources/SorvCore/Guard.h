#pragma once
// The last check before any file operation touches a path: the fixed refusals that no
// rule, setting or lesson can lift.

#include <string>
#include <unordered_set>

namespace sorv::Guard {

/// Extensions of apps and bundles (lower case, no dot) whose insides are never changed.
[[nodiscard]] const std::unordered_set<std::string>& packageExtensions();

} // namespace sorv::Guard
