#pragma once
// The user's well-known folders (Downloads, Desktop) as the desktop session names them:
// the XDG user directories of "user-dirs.dirs", which may be localised or moved.
// Reads the file on every call, so a test can point HOME and XDG_CONFIG_HOME elsewhere.
// Any thread may call.

#include <optional>
#include <string>
#include <string_view>

namespace sorv::UserDirs {

/// The folder configured for `key` ("DOWNLOAD", "DESKTOP", ...) in
/// $XDG_CONFIG_HOME/user-dirs.dirs (default `home`/.config), with "$HOME" replaced by
/// `home`. Absent when the file or the entry is missing, malformed, relative, or names
/// the home folder itself (which is how a session turns a folder off).
std::optional<std::string> configured(std::string_view key, std::string_view home);

/// The Downloads folder: the configured one, else `home`/Downloads.
std::string downloads(std::string_view home);
/// The Desktop folder: the configured one, else `home`/Desktop.
std::string desktop(std::string_view home);

} // namespace sorv::UserDirs
