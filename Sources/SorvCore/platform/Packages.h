#pragma once
// Which folders are packages: folders the desktop shows and moves as one document or app,
// whose insides are never changed one by one.
//
// Linux has no package flag, so a package is a folder whose extension names one: the
// app and bundle extensions of `packageExtensions`, the app libraries of
// `libraryPackages`, and the document packages "rtfd", "pages", "numbers", "key".
// A user's own folder named like one ("Old.app") is therefore left whole, which is the
// safe side. Stateless; any thread may call these.

#include <string>
#include <string_view>
#include <unordered_set>

namespace sorv::Packages {

/// Extensions of app and bundle folders (lower case, no dot).
[[nodiscard]] const std::unordered_set<std::string>& packageExtensions();
/// Extensions of the library folders apps keep as one item (photo, music, virtual machine...).
[[nodiscard]] const std::unordered_set<std::string>& libraryPackages();

/// Whether a lower-case extension (no dot) names a package.
[[nodiscard]] bool isPackageExtension(std::string_view lowerExt);

/// Whether the item at `path` is a folder (not a link to one) with a package extension.
/// Anything that cannot be examined is not a package.
[[nodiscard]] bool isPackage(const std::string& path);

} // namespace sorv::Packages
