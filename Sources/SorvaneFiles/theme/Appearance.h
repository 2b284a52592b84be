#pragma once
// Whether the app draws itself dark or light, decided in this order:
//   1. SORVANE_FILES_APPEARANCE, "dark" or "light" in any letter case (set once at
//      launch, any other value is passed over);
//   2. the desktop's preferred colour scheme, followed live while the app runs (a burst
//      of changes is applied once, at most once a frame);
//   3. the lightness of the window colour of the palette the app started with.
// It installs the matching Fusion palette, with the brand accent as the highlight, so
// that the standard controls follow too. Main thread only.

#include "ports/ColorScheme.h"

#include <QObject>
#include <QPalette>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorv::app {

class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

  public:
    /// `startPalette` is the palette the platform gave before the app set its own.
    Appearance(ColorSchemeSource& desktop, const QPalette& startPalette, QObject* parent = nullptr);

    /// Makes the app's one appearance, following `desktop` (which outlives it); once, before
    /// the first use of `shared`.
    static Appearance& makeShared(ColorSchemeSource& desktop);
    /// The app's one appearance; one that follows no desktop when none was made.
    static Appearance& shared();

    /// The forced scheme the variable's value asks for, if any.
    static std::optional<ColorScheme> overrideFrom(const QByteArray& value);
    /// Applies SORVANE_FILES_APPEARANCE from the environment and installs the palette,
    /// which from then on follows every change.
    void applyOverride(const QByteArray& value);

    bool dark() const { return m_dark; }
    /// The palette the standard controls get for a scheme.
    static QPalette palette(bool dark);
    /// The shortest time between two applied changes of the desktop's scheme.
    static constexpr int kFrameMs = 16;

  signals:
    void darkChanged();

  private:
    void update(bool install = false);

    ColorSchemeSource& m_desktop;
    bool m_startDark;
    std::optional<ColorScheme> m_forced;
    bool m_dark = false;
    bool m_installed = false;
    QTimer m_pending;
};

} // namespace sorv::app
