#include "theme/ResourceFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace sorv::app::resources {

QString installed(const QString& name) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/sorvane-files/" + name);
}

QStringList candidates(const QString& name) {
    return {installed(name), QDir::cleanPath(QStringLiteral(SORV_SOURCE_DIR) + "/Resources/" + name)};
}

} // namespace sorv::app::resources
