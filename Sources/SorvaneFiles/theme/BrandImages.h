#pragma once
// The brand images: PNG files named "<name>.png" in the "Brand" resource folder.
// Nothing is cached: each load reads the file again.

#include <QImage>
#include <QQuickImageProvider>
#include <QStringList>

namespace sorv::app::brand {

inline constexpr const char* kMarkColour = "Sorvane_Mark_Colour_512px";
inline constexpr const char* kMarkWhite = "Sorvane_Mark_One-colour_White_256px";
inline constexpr const char* kMarkPlum = "Sorvane_Mark_One-colour_Plum_256px";
inline constexpr const char* kWordmarkOnDark = "Sorvane-File_on-dark_800px";
inline constexpr const char* kWordmarkOnLight = "Sorvane-File_on-light_800px";

/// The first of the folders whose "<name>.png" loads as an image with a width and a
/// height; a null image when none does. An image without area counts as not loaded, so
/// callers fall back instead of dividing by its size.
QImage load(const QString& name, const QStringList& folders);
/// The same from the app's resource folders.
QImage load(const QString& name);

/// Serves "image://brand/<name>" to QML; a missing image makes the Image fail, which is
/// the views' cue for their fallback.
class ImageProvider : public QQuickImageProvider {
  public:
    ImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace sorv::app::brand
