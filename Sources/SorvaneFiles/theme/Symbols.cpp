#include "theme/Symbols.h"

#include "theme/ResourceFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace sorv::app::symbols {

namespace {
QString fileOf(const QString& name, const QStringList& folders) {
    // A symbol name is one file name: anything that could leave the folder is no symbol.
    if (name.isEmpty() || name.contains('/') || name.startsWith('.')) return {};
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name + ".svg");
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}
} // namespace

QImage render(const QString& name, int pixels, const QColor& color, const QStringList& folders) {
    const QString path = fileOf(name, folders);
    if (path.isEmpty() || pixels <= 0) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    // Dark parts take the colour, light parts stay clear: that is how a filled symbol
    // shows its inner lines.
    const QRgb ink = color.rgb();
    const int inkAlpha = color.alpha();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = qUnpremultiply(line[x]);
            const int alpha = qAlpha(pixel) * (255 - qGray(pixel)) / 255 * inkAlpha / 255;
            line[x] = qPremultiply(qRgba(qRed(ink), qGreen(ink), qBlue(ink), alpha));
        }
    }
    return image;
}

QImage render(const QString& name, int pixels, const QColor& color) {
    return render(name, pixels, color, resources::candidates("Symbols"));
}

bool exists(const QString& name) {
    return !fileOf(name, resources::candidates("Symbols")).isEmpty();
}

QString source(const QString& name, const QColor& color) {
    return "image://symbol/" + name + "/" + color.name(QColor::HexArgb).mid(1);
}

QImage ImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf('/');
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor color = slash < 0 ? QColor(Qt::black) : QColor("#" + id.mid(slash + 1));
    int pixels = 24;
    if (requestedSize.isValid()) pixels = std::max(requestedSize.width(), requestedSize.height());
    QImage image = render(name, pixels, color.isValid() ? color : QColor(Qt::black));
    if (size) *size = image.size();
    return image;
}

} // namespace sorv::app::symbols
