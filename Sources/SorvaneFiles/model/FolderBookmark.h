#pragma once
// Bookmarks of folders, which the desktop has no interface for: the folder's path with
// its identity (device and inode), as the JSON {"path", "dev", "ino"} in a setup's
// bookmark bytes. Resolving finds the folder again:
//  1. the stored path still names a folder of that identity: that path;
//  2. else an entry of that identity in the stored path's old parent folder (the folder
//     was renamed in place): its path;
//  3. else the path as stored.
// A folder moved into another parent is not followed. Resolving reads one folder at
// most, never recursively. Any thread may call; nothing here throws.
//
// `locate` tells an automatic run whether the folder now under a setup's path is the one
// the user chose: a folder put in its place (or a link to another) has another identity.

#include "values/Bytes.h"

#include <optional>
#include <string>

namespace sorv::app::bookmark {

/// The bookmark of the folder (links followed); absent when it cannot be read.
std::optional<Bytes> make(const std::string& path);
/// The folder's path now; absent when the bytes are no bookmark of this form.
std::optional<std::string> resolve(const Bytes& data);

/// What is under a setup's path compared with its bookmark.
struct Located {
    enum class Kind {
        same,      // the bookmarked folder (links followed)
        moved,     // the bookmarked folder is at `path`, and the setup's path has something else or nothing
        other,     // something else is there, and the bookmarked folder is nowhere to be found
        missing,   // nothing is there, and the bookmarked folder is nowhere to be found
        unreadable // the bytes are no bookmark of this form
    };
    Kind kind = Kind::unreadable;
    std::string path;
};
Located locate(const Bytes& data, const std::string& path);

} // namespace sorv::app::bookmark
