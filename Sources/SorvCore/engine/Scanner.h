#pragma once
// Lists the items of a folder setup's source folder that a tidy may touch, and reads their
// facts. Changes nothing on disk.
//
// The walk is physical: a symbolic link is an item, never followed, so a scan cannot leave
// its source folder or loop. Without "include subfolders" only the folder's own entries are
// listed, in the file manager's order; with it, every file and package below it, in the
// order the file system gives them. Packages are listed as one item and never entered.
// Folders that tidying itself creates (the setup's output folders, dated "Tidied " folders,
// a destination inside the source) are left out quietly; ignored items, app libraries,
// folders that cannot be opened, items whose facts cannot be read and special files (pipes,
// sockets and devices, which programs reach by their place) are left out with a reason. Names that are not
// valid UTF-8 cannot be shown, stored or journaled, so such items (and such folders, unentered) are left out
// with a reason too.
//
// Stateless; any thread may call. Facts are read on several threads (FileItem::readAll);
// `isCancelled` is called on the caller's thread only.

#include "model/EngineErrors.h"
#include "model/FileItem.h"
#include "model/IgnoreList.h"

#include <exception>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace sorv {

struct Profile;

namespace Scanner {

/// Reason texts of the scanner's own skips.
inline constexpr const char* kIgnoredReason = "On your ignore list";
inline constexpr const char* kLibraryReason = "App libraries are never moved";
inline constexpr const char* kNoPermissionReason =
    "Couldn\u2019t open this folder: Sorvane File isn\u2019t allowed to read it";
inline constexpr const char* kCantOpenReason = "Couldn\u2019t open this folder";
inline constexpr const char* kUnreadableReason = "Couldn\u2019t read this item";
inline constexpr const char* kSpecialFileReason = "Pipes, sockets and devices are never moved";
inline constexpr const char* kBadNameReason =
    "Its name isn\u2019t valid UTF-8 text, so Sorvane File leaves it alone";
/// The refusal of a source folder whose own path is not valid UTF-8.
inline constexpr const char* kBadFolderPathMessage =
    "This folder\u2019s path isn\u2019t valid UTF-8 text, so Sorvane File can\u2019t keep a record of "
    "what it moves. Rename the folder in the path whose name isn\u2019t valid text, then try again.";

/// The whole scan. Throws `SorvError::missingFolder` when the source folder is missing or
/// not a folder, `SorvError::protectedFolder` with `kBadFolderPathMessage` when its path is
/// not valid UTF-8, `SorvError::noAccess` when it may not be read, and `FileError` when it
/// cannot be listed for another reason. Cancellation (tested before each listed entry)
/// ends the listing early and gives what was listed so far, read and checked; no error.
/// When `quietItems` is given, the paths of the files and packages left out quietly (counted
/// in `quietSkipped`, not listed) are appended to it: a plan must not replace them either.
[[nodiscard]] ScanResult scan(const Profile& profile, const IgnoreList& ignore,
                              const std::function<bool()>& isCancelled = {},
                              std::vector<std::string>* quietItems = nullptr);

/// Lower-cased names of the folders the setup's rules (enabled or not) create directly in
/// the destination folder.
[[nodiscard]] std::unordered_set<std::string> outputFolderNames(const Profile& profile);

/// Paths ordered by their last components as the file manager orders names (numbers by
/// value, letter case and accents deciding only ties, in the user's locale); stable.
[[nodiscard]] std::vector<std::string> sortedByName(std::vector<std::string> urls);

/// Whether the error, or one under it, says that access was denied.
[[nodiscard]] bool isPermissionError(const std::exception& error);
[[nodiscard]] bool isPermissionError(int errnoValue);

} // namespace Scanner
} // namespace sorv
