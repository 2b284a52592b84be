#include "ports/linux/DesktopWorkspace.h"

#include "app/Scenes.h"

#include <QDesktopServices>

namespace sorv::app {

DesktopWorkspace& DesktopWorkspace::shared() {
    static DesktopWorkspace workspace;
    return workspace;
}

void DesktopWorkspace::showMainWindow() {
    Scenes::shared().showMain();
}

bool DesktopWorkspace::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace sorv::app
