#pragma once
// The desktop around the app: bringing the main window forward and opening addresses.
// Main thread only.

#include <QUrl>

namespace sorv::app {

class Workspace {
  public:
    virtual ~Workspace() = default;
    /// Shows the main window (it may be hidden: closing it only hides it), raises it and
    /// asks the window manager to give it the focus.
    virtual void showMainWindow() = 0;
    /// Opens a web address or a file with the program the desktop chooses; false when
    /// none could be started.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace sorv::app
