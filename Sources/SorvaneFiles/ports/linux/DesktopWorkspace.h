#pragma once
// The workspace on a freedesktop desktop: the program says once how its main window is
// shown; addresses open through the desktop's default handlers (xdg-open).

#include "ports/Workspace.h"

#include <functional>

namespace sorv::app {

class DesktopWorkspace : public Workspace {
  public:
    /// The program's one workspace.
    static DesktopWorkspace& shared();
    /// How the main window comes forward; until it is set, showing it does nothing.
    void setShowMainWindow(std::function<void()> show) { m_showMainWindow = std::move(show); }
    void showMainWindow() override;
    bool openUrl(const QUrl& url) override;

  private:
    std::function<void()> m_showMainWindow;
};

} // namespace sorv::app
