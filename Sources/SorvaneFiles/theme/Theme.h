#pragma once
// The app's common look, reached from QML as the singleton `Theme`: the brand colours
// (adaptive ones follow the appearance live: every binding to them is re-evaluated when
// it changes), the heading font, the kind colours, the button opacities, and the
// addresses of brand images and symbols. It reads no application state.

#include "theme/Appearance.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace sorv::app {

/// A colour with one value for the light and one for the dark appearance.
struct AdaptiveColor {
    QColor light;
    QColor dark;
    QColor resolve(bool isDark) const { return isDark ? dark : light; }
    bool operator==(const AdaptiveColor&) const = default;
};

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY darkChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY darkChanged)
    Q_PROPERTY(QColor ok READ ok NOTIFY darkChanged)
    /// Orange, for outcomes with problems and warnings.
    Q_PROPERTY(QColor warning READ warning NOTIFY darkChanged)
    Q_PROPERTY(QColor violet READ violet CONSTANT)
    Q_PROPERTY(QColor action READ action CONSTANT)
    Q_PROPERTY(QColor plum READ plum CONSTANT)
    /// The fill of a destructive primary button, fixed in both appearances.
    Q_PROPERTY(QColor destructiveFill READ destructiveFill CONSTANT)
    Q_PROPERTY(QString headingFamily READ headingFamily CONSTANT)

  public:
    explicit Theme(Appearance& appearance, QObject* parent = nullptr);
    static Theme* create(QQmlEngine*, QJSEngine*);

    /// A colour from two 0xRRGGBB values (the top byte is ignored), sRGB, opaque.
    static AdaptiveColor adaptive(quint32 light, quint32 dark);
    static QColor fixed(quint32 rgb);
    static AdaptiveColor accentColor() { return adaptive(0x6F3BFF, 0xA884FF); }
    static AdaptiveColor dangerColor() { return adaptive(0xC62A3A, 0xFF6B6B); }
    static AdaptiveColor okColor() { return adaptive(0x16825A, 0x3DD68C); }
    static AdaptiveColor warningColor() { return adaptive(0xFF9500, 0xFF9F0A); }

    bool dark() const { return m_appearance.dark(); }
    QColor accent() const { return accentColor().resolve(dark()); }
    QColor danger() const { return dangerColor().resolve(dark()); }
    QColor ok() const { return okColor().resolve(dark()); }
    QColor warning() const { return warningColor().resolve(dark()); }
    QColor violet() const { return fixed(0x6F3BFF); }
    QColor action() const { return fixed(0xFF2D9B); }
    QColor plum() const { return fixed(0x170D2B); }
    QColor destructiveFill() const { return fixed(0xC62A3A); }
    QString headingFamily() const;

    /// The opacity every button style ends with: 0.45 when not enabled (pressed or not),
    /// `pressedOpacity` while pressed, else 1.
    static double opacityOf(bool enabled, bool pressed, double pressedOpacity);
    Q_INVOKABLE double buttonOpacity(bool enabled, bool pressed, double pressedOpacity) const {
        return opacityOf(enabled, pressed, pressedOpacity);
    }
    /// The colour of a kind given by its stored name; gray for a name that is no kind.
    Q_INVOKABLE QColor kindColor(const QString& kind) const;
    /// The address of a symbol drawn in a colour.
    Q_INVOKABLE QString symbolSource(const QString& name, const QColor& color) const;
    /// The address of a brand image.
    Q_INVOKABLE QString brandSource(const QString& name) const;
    /// The brand mark for a logo of `size` pixels: the colour mark from 32 up, below that
    /// the one-colour mark that stands out in the appearance.
    Q_INVOKABLE QString logoMarkName(double size, bool dark);
    Q_INVOKABLE QString productLogoName(bool dark);

  signals:
    void darkChanged();

  private:
    Appearance& m_appearance;
};

} // namespace sorv::app
