#pragma once
// Path text helpers. A file "URL" in this code base is an absolute path text; the
// directory flag, where it matters, travels beside it (for example `FileItem::isDirectory`).
// All functions here are lexical unless their name says they touch the disk.

#include <optional>
#include <string>
#include <string_view>

namespace sorv::path {

/// Removes "." and empty components, resolves ".." lexically ("/.." stays "/"), drops a
/// trailing "/". Relative paths stay relative; an empty path stays empty.
std::string standardize(std::string_view path);

/// True when `path` has no empty, "." or ".." component and no trailing "/" ("/" itself
/// is standard): `standardize` returns such a path as it is.
bool isStandard(std::string_view path);

/// The last component: "/a/b/" → "b", "/" → "/", "" → "".
std::string lastComponent(std::string_view path);

/// The path without its last component: "/a/b" → "/a", "/a" → "/", "a" → "".
std::string deletingLastComponent(std::string_view path);
/// `deletingLastComponent` as a view into `path`, for asking without a copy.
std::string_view parentView(std::string_view path);

/// `base` + "/" + `component`, without doubling a "/".
std::string appending(std::string_view base, std::string_view component);

/// The one extension rule of the system: the text after the last "." of the last
/// component; empty when there is no dot, when the only dot is the first character
/// (".bashrc"), or when the name ends with ".". Letter case is kept.
std::string pathExtension(std::string_view pathOrName);

/// The last component without "." and its extension (when it has one).
std::string deletingPathExtension(std::string_view name);

/// The user's home folder: $HOME when set and absolute, else the password database.
/// Worked out on every call, so tests can point $HOME elsewhere.
std::string homeDirectory();

/// A leading "~" or "~/" becomes `home`; "~user" becomes that user's home folder when
/// the user exists; any other path is returned unchanged.
std::string expandTilde(std::string_view path, std::string_view home);
inline std::string expandTilde(std::string_view path) {
    return expandTilde(path, homeDirectory());
}

/// Resolves symbolic links along the path (touches the disk, at most 40 links). The longest
/// existing prefix is resolved and a missing rest is appended as written. The result is
/// standardized.
std::string resolvingSymlinks(std::string_view path);

/// True when `path` is valid UTF-8 (names on Linux are bytes; only valid UTF-8 may enter JSON).
bool isValidUtf8(std::string_view text);

/// The longest start of `text` of at most `maxBytes` bytes that does not cut a UTF-8
/// character in two (for shortening names to the file system's 255-byte limit).
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);

} // namespace sorv::path
