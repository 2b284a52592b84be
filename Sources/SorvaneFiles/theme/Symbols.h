#pragma once
// The app's symbols: one monochrome SVG per symbol name ("folder.fill", "gearshape")
// in the "Symbols" resource folder, drawn in whatever colour the view asks for. The names
// are data (the core names each kind's symbol), so they stay the names the views use.

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QStringList>

namespace sorv::app::symbols {

/// The symbol drawn into a square of `pixels`: its dark parts in `color`, its light parts
/// clear; a null image when no folder has "<name>.svg" or it does not parse.
QImage render(const QString& name, int pixels, const QColor& color, const QStringList& folders);
QImage render(const QString& name, int pixels, const QColor& color);

/// Whether a symbol file exists for the name.
bool exists(const QString& name);

/// The address QML shows a symbol by: "image://symbol/<name>/<AARRGGBB>".
QString source(const QString& name, const QColor& color);

/// Serves those addresses; the requested size picks the pixels (24 when none is asked).
class ImageProvider : public QQuickImageProvider {
  public:
    ImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace sorv::app::symbols
