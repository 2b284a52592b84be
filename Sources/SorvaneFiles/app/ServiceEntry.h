#pragma once
// The file manager's "Tidy with Sorvane File" entry: it runs `SorvaneFiles --tidy-folder
// PATH…` with the user's selection, which reaches the running app as a launch request.

#include <QString>
#include <QStringList>

#include <optional>

namespace sorv::app {

class AppModel;

namespace service {

inline constexpr const char* kChooseFolder = "Choose a folder in your file manager first.";

/// The folder the selection hands over: its first item, when that exists and is a folder
/// (a link to a folder counts); absent for anything else, also when a later item is a
/// folder.
std::optional<QString> folderOf(const QStringList& selection);

/// Opens the folder's preview once the current call has returned, or shows
/// `kChooseFolder` in the app.
void tidyFolder(const QStringList& selection, AppModel& model);

} // namespace service
} // namespace sorv::app
