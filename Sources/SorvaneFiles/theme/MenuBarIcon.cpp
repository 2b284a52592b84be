#include "theme/MenuBarIcon.h"

#include "theme/BrandImages.h"
#include "theme/ResourceFolders.h"
#include "theme/Symbols.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace sorv::app::menubar {

std::optional<QSize> iconSize(QSize image) {
    if (image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const double width = double(image.width()) * kHeight / double(image.height());
    return QSize(int(std::round(width)), kHeight);
}

QString accessibleText(bool paused, bool markLoaded) {
    return paused && markLoaded ? QStringLiteral("Sorvane File (paused)") : QStringLiteral("Sorvane File");
}

Icon make(bool paused, bool darkPanel, const QStringList& brandFolders, const QStringList& symbolFolders) {
    const QColor ink = darkPanel ? QColor(Qt::white) : QColor(0x170D2B);
    const QImage mark = brand::load(QString::fromLatin1(brand::kMarkPlum), brandFolders);
    const auto size = iconSize(mark.size());
    if (size) {
        Icon result{{}, accessibleText(paused, true), true};
        // Drawn at twice the size as well, for panels on high-density screens.
        for (int scale : {1, 2}) {
            QPixmap pixmap(*size * scale);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setOpacity(paused ? 0.4 : 1.0);
            QImage tinted = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                QPainter tint(&tinted);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(tinted.rect(), ink);
            }
            painter.drawImage(QRect(QPoint(0, 0), pixmap.size()), tinted);
            painter.end();
            result.icon.addPixmap(pixmap);
        }
        return result;
    }
    Icon result{{}, accessibleText(paused, false), false};
    const QImage symbol = symbols::render(paused ? QStringLiteral("pause.circle") : QStringLiteral("folder"),
                                          kHeight * 2, ink, symbolFolders);
    if (!symbol.isNull()) result.icon.addPixmap(QPixmap::fromImage(symbol));
    return result;
}

Icon make(bool paused, bool darkPanel) {
    return make(paused, darkPanel, resources::candidates("Brand"), resources::candidates("Symbols"));
}

} // namespace sorv::app::menubar
