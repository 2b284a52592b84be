#pragma once
// Finds files with identical content in one folder, proposes which copy of each set to
// keep, checks the sets again just before anything is removed, and turns them into an
// ordinary Trash plan (so removed duplicates go through the journal and can be undone).
//
// Content is compared by SHA-256. Only files that share their exact size with another
// eligible file are read at all, and of those only as much as can still tell them apart:
// the first and last blocks first, the whole file only when those match another file's.
// Two names of one file (hard links) are one file, never a duplicate of each other. A file
// that cannot be read to its end has no digest and is left out.
//
// Stateless. `find` and `revalidated` read whole files and belong on a background thread;
// `find` hashes on several threads of its own but calls `progress` and `isCancelled` only
// on the thread that called it, in order. Nothing here changes anything on disk.

#include "model/FileItem.h"
#include "model/IgnoreList.h"
#include "model/Plan.h"
#include "values/Uuid.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorv {

/// One set of files with identical content.
struct DuplicateGroup {
    std::string hash;            // lower-case hexadecimal SHA-256 of the content
    std::int64_t size = 0;       // bytes of one copy
    std::vector<FileItem> files; // as found, by path; after `revalidated`, the kept copy first
    int keep = 0;                // index into `files` of the copy to keep

    const std::string& id() const { return hash; }
    /// Bytes freed by keeping one copy.
    std::int64_t wasted() const {
        return files.empty() ? 0 : size * static_cast<std::int64_t>(files.size() - 1);
    }

    bool operator==(const DuplicateGroup&) const = default;
};

namespace Duplicates {

/// The rule id of every item of a duplicates plan.
[[nodiscard]] const Uuid& ruleID();

using Progress = std::function<void(const std::string&)>;
using IsCancelled = std::function<bool()>;

/// The sets of identical files in `folder` (and its subfolders when `recursive`), the set
/// with the most wasted bytes first. Hidden items, links, package insides, ignored items,
/// files under `minSize` bytes and files the never-touch checks leave alone are not
/// compared. Reports "Listing files…" once, then "Comparing i of total: name" for every file
/// that shares its size with another. A cancel request (asked before every listed entry and
/// every compared file) gives an empty list.
/// Throws `SorvError::protectedFolder` for a protected folder (before any report), and the
/// file system's `FileError` when a flat listing fails; a recursive listing that cannot
/// start, and unreadable folders inside it, give no error.
[[nodiscard]] std::vector<DuplicateGroup> find(const std::string& folder, bool recursive,
                                               std::int64_t minSize, const IgnoreList& ignore,
                                               const Progress& progress, const IsCancelled& isCancelled);

/// Whether a file's name reads like a copy ("Report copy", "Copy of report", "photo (2)",
/// "IMG 1234").
[[nodiscard]] bool looksLikeCopy(const FileItem& file);

/// The index of the copy to keep: not named like a copy, then the oldest creation date,
/// then the shortest path, then the earliest. 0 for an empty list.
[[nodiscard]] int suggestedKeeper(const std::vector<FileItem>& files);

struct Revalidated {
    std::vector<DuplicateGroup> groups; // still safe to act on; kept copy first, `keep` 0
    int dropped = 0;                    // files that would have gone to the Trash and no longer will
};

/// Hashes every file of the groups again (files may have changed since the search): a group
/// whose kept copy changed or vanished is left out whole; any other changed file is left out
/// alone; a group left with its kept copy only is left out.
[[nodiscard]] Revalidated revalidated(const std::vector<DuplicateGroup>& groups);

/// A Trash plan for every copy but the kept one of each group, rooted at `folder`.
[[nodiscard]] Plan plan(const std::vector<DuplicateGroup>& groups, const std::string& folder);

} // namespace Duplicates
} // namespace sorv
