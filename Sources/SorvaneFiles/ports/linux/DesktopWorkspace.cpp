/*
 * Keeps one process-wide workspace, forwards window requests to a stored callback and hands URLs
 * to Qt, returning its success flag.
 */
#include "ports/linux/DesktopWorkspace.h"

#include <QDesktopServices>

namespace sorv::app {

DesktopWorkspace& DesktopWorkspace::shared() {
    static DesktopWorkspace workspace;
    return workspace;
}

void DesktopWorkspace::showMainWindow() {
    if (m_showMainWindow) m_showMainWindow();
}

bool DesktopWorkspace::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace sorv::app
