#pragma once
// Whether a folder is kept in step with a cloud service, so that moving things there also
// moves them on the user's other devices.
//
// Linux has no one place for synced folders, so this recognises the common clients: a
// folder inside the home folder that holds, or lies inside a folder that holds, a sync
// client's marker (".dropbox"; Nextcloud's and ownCloud's ".sync_*.db" or "._sync_*.db"),
// and mounts whose type in /proc/self/mountinfo is a cloud file system. A missed folder
// only loses a warning; a false one only adds it. Any thread may call it.

#include <string>

namespace sorv::CloudDrives {

/// `folder` and `home` are standardized, resolved paths.
[[nodiscard]] bool isSynced(const std::string& folder, const std::string& home);

} // namespace sorv::CloudDrives
