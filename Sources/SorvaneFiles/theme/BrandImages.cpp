/*
 * Finds a named PNG in the first folder that has a usable one and serves it to QML.
 */
#include "theme/BrandImages.h"

#include "theme/ResourceFolders.h"

#include <QDir>

namespace sorv::app::brand {

QImage load(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        QImage image(QDir(folder).filePath(name + ".png"));
        if (!image.isNull() && image.width() > 0 && image.height() > 0) return image;
    }
    return {};
}

QImage load(const QString& name) {
    return load(name, resources::candidates("Brand"));
}

QImage ImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage image = load(id);
    // A request with a side of zero or less keeps the full size; a 512 by 512 image asked for at
    // 100 by 50 becomes 50 by 50.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size) *size = image.size();
    return image;
}

} // namespace sorv::app::brand
