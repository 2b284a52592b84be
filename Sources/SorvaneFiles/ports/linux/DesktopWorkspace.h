#pragma once
// The workspace on a freedesktop desktop: the main window is the one of the app's
// scenes; addresses open through the desktop's default handlers (xdg-open).

#include "ports/Workspace.h"

namespace sorv::app {

class DesktopWorkspace : public Workspace {
  public:
    /// The program's one workspace.
    static DesktopWorkspace& shared();
    void showMainWindow() override;
    bool openUrl(const QUrl& url) override;
};

} // namespace sorv::app
