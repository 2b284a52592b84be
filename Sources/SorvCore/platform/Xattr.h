#pragma once
// Extended attributes of one path, never following a symbolic link at the path itself.
//
// Attribute values are outside input (a browser or any program may have written them),
// so every read is bounded and reports "absent" for anything unexpected instead of failing.
// Stateless; any thread may call these.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorv::Xattr {

/// The names of the attributes an item holds, listed in one call, so that an item without
/// a given attribute costs no read of it (most items hold none).
class Names {
  public:
    /// Lists the attributes at `path`; absent when they cannot be listed, in which case
    /// each attribute has to be asked for on its own.
    [[nodiscard]] static std::optional<Names> of(const std::string& path);

    [[nodiscard]] bool contains(std::string_view name) const;

  private:
    std::string m_list; // the names, each ended by a NUL, as the system lists them
};

/// Whether the item may hold the attribute: it is listed, or nothing was listed.
[[nodiscard]] inline bool mayHold(const Names* listed, std::string_view name) {
    return !listed || listed->contains(name);
}

/// Size of the attribute in bytes, or -1 when it is missing or cannot be read.
[[nodiscard]] long long size(const std::string& path, const std::string& name);

/// The attribute's bytes when their size lies within [minSize, maxSize]; absent when the
/// attribute is missing, unreadable, or its size falls outside the bounds.
[[nodiscard]] std::optional<std::string> get(const std::string& path, const std::string& name,
                                             std::size_t minSize = 0, std::size_t maxSize = 1 << 20);

/// Writes (creating or replacing) the attribute. False when the file system refuses it
/// (links, file systems without user attributes, no permission).
[[nodiscard]] bool set(const std::string& path, const std::string& name, std::string_view value);

/// Removes the attribute; true when it is gone afterwards (also when it never existed).
bool remove(const std::string& path, const std::string& name);

} // namespace sorv::Xattr
