#pragma once
// The tray icon: the one-colour brand mark 17 pixels high, at 40 % opacity while
// automatic tidying is paused. Linux trays do not tint icons, so the mark is drawn in the
// colour that stands out on the panel: white on a dark one, plum on a light one. Made
// anew on every call.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace sorv::app::menubar {

inline constexpr int kHeight = 17;

/// The icon's size for a mark image of `image`: 17 high, width scaled to match and
/// rounded (halves away from zero). Absent for an image without area, which counts as
/// not loaded.
std::optional<QSize> iconSize(QSize image);

/// The icon's accessible text (the tray's tooltip).
QString accessibleText(bool paused, bool markLoaded);

struct Icon {
    QIcon icon;
    QString text;
    bool isMark = false; // false: the symbol fallback (or nothing at all)
};

/// The icon from the brand and symbol folders given; falls back to the symbol
/// "pause.circle" (paused) or "folder", then to an empty icon.
Icon make(bool paused, bool darkPanel, const QStringList& brandFolders, const QStringList& symbolFolders);
Icon make(bool paused, bool darkPanel);

} // namespace sorv::app::menubar
