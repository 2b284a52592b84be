/*
 * Looks up the program's desktop entry to tell whether it is installed, and reports the version
 * compiled in.
 */
#include "ports/linux/XdgAppIdentity.h"

#include <QStandardPaths>

namespace sorv::app {

bool XdgAppIdentity::isInstalled() const {
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   "applications/" + desktopId() + ".desktop")
                .isEmpty();
}

QString XdgAppIdentity::version() const {
    return QStringLiteral(SORV_VERSION);
}

} // namespace sorv::app
