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

/// While one lives, the calling thread looks for markers in each folder only once and keeps
/// the answer. A plan checks every destination below its source, and each check would
/// otherwise list the whole source folder again; within one plan a marker that appears
/// after the first look is missed, as it would be a moment later anyway. Scopes nest: an
/// inner one shares the outer one's answers. Other threads are not affected.
class MarkerScope {
  public:
    MarkerScope();
    ~MarkerScope();
    MarkerScope(const MarkerScope&) = delete;
    MarkerScope& operator=(const MarkerScope&) = delete;

  private:
    bool m_outermost;
};

} // namespace sorv::CloudDrives
