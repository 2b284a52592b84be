#pragma once
// Content types by file name, from the shared-mime-info database (globs2, aliases and
// subclasses under each XDG data folder's "mime" subfolder).
//
// Only names are looked at, never contents: reading unknown files would be slow, could
// block on special files and could pull cloud files down. The database is parsed once,
// on first use of `shared()`; after that every call only reads it, so any thread may call.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorv {

class MimeTypes {
  public:
    /// The database of this machine: $XDG_DATA_HOME (or ~/.local/share), then each folder
    /// of $XDG_DATA_DIRS (or /usr/local/share:/usr/share); earlier folders win.
    static const MimeTypes& shared();

    /// A database read from the given data folders (each holding a "mime" subfolder),
    /// earlier folders first. Missing files are skipped.
    explicit MimeTypes(const std::vector<std::string>& dataDirs);

    /// The type for a file name, with aliases resolved; absent when no pattern matches or
    /// the match is the generic "application/octet-stream".
    [[nodiscard]] std::optional<std::string> typeForName(std::string_view name) const;

    /// The type itself (aliases resolved) and all its ancestors, nearest first.
    [[nodiscard]] std::vector<std::string> lineage(std::string_view type) const;

    /// The canonical name of a type (an alias is replaced by what it stands for).
    [[nodiscard]] std::string canonical(std::string_view type) const;

  private:
    struct Glob {
        int weight = 0;
        std::string type;
        std::string pattern; // lower-cased unless caseSensitive
        bool caseSensitive = false;
        int order = 0; // index of the data folder it came from
    };
    void readDir(const std::string& mimeDir, int order);
    static bool better(const Glob& a, const Glob& b);

    std::unordered_map<std::string, Glob> m_suffix;  // "*.ext" patterns by suffix (with ".")
    std::unordered_map<std::string, Glob> m_literal; // whole names
    std::vector<Glob> m_other;                       // any other pattern, matched with fnmatch
    std::unordered_map<std::string, std::string> m_alias;
    std::unordered_map<std::string, std::vector<std::string>> m_parents;
};

} // namespace sorv
