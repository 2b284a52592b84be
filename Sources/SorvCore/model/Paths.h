#pragma once
// The path forms in which the journal, the lessons, the learner and the engine store and
// compare item paths, with a short-lived process-wide cache of resolved folders (existing
// folders only, 5 seconds, emptied whole past 20,000 entries).
// Any thread may call these.

#include <string>

namespace sorv::Paths {

/// The folder path with its symbolic links resolved (a missing rest is kept as written).
/// Answers for existing paths are cached for 5 seconds under the exact text given.
[[nodiscard]] std::string resolvedFolder(const std::string& url);

/// The parent folder standardized and resolved, plus the item's own last component: a
/// link keeps its own path rather than its target's.
[[nodiscard]] std::string canonical(const std::string& path);

/// The two halves `canonical` works from: the parent folder, standardized, and the last name.
struct FolderAndName {
    std::string folder;
    std::string name;
};
[[nodiscard]] FolderAndName folderAndName(const std::string& path);

} // namespace sorv::Paths
