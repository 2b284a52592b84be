#include "theme/Theme.h"

#include "theme/BrandImages.h"
#include "theme/Fonts.h"
#include "theme/KindColors.h"
#include "theme/Symbols.h"

#include <QJSEngine>

namespace sorv::app {

Theme::Theme(Appearance& appearance, QObject* parent) : QObject(parent), m_appearance(appearance) {
    connect(&m_appearance, &Appearance::darkChanged, this, &Theme::darkChanged);
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    static auto* theme = new Theme(Appearance::shared());
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QColor Theme::fixed(quint32 rgb) {
    return QColor::fromRgb(0xFF000000u | (rgb & 0xFFFFFFu));
}

AdaptiveColor Theme::adaptive(quint32 light, quint32 dark) {
    return {fixed(light), fixed(dark)};
}

QString Theme::headingFamily() const {
    return QString::fromLatin1(fonts::kHeadingFamily);
}

double Theme::opacityOf(bool enabled, bool pressed, double pressedOpacity) {
    if (!enabled) return 0.45;
    if (pressed) return pressedOpacity;
    return 1.0;
}

QColor Theme::kindColor(const QString& kind) const {
    const auto k = fileKindFromRaw(kind.toStdString());
    return colorValue(k ? namedColor(*k) : NamedColor::gray, dark());
}

QString Theme::symbolSource(const QString& name, const QColor& color) const {
    return symbols::source(name, color);
}

QString Theme::brandSource(const QString& name) const {
    return "image://brand/" + name;
}

QString Theme::logoMarkName(double size, bool dark) {
    if (size >= 32) return QString::fromLatin1(brand::kMarkColour);
    return QString::fromLatin1(dark ? brand::kMarkWhite : brand::kMarkPlum);
}

QString Theme::productLogoName(bool dark) {
    return QString::fromLatin1(dark ? brand::kWordmarkOnDark : brand::kWordmarkOnLight);
}

} // namespace sorv::app
