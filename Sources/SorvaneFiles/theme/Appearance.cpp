#include "theme/Appearance.h"

#include "theme/Theme.h"

#include <QApplication>

namespace sorv::app {

namespace {
QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}
} // namespace

Appearance::Appearance(ColorSchemeSource& desktop, const QPalette& startPalette, QObject* parent)
    : QObject(parent), m_desktop(desktop),
      m_startDark(startPalette.color(QPalette::Window).lightnessF() < 0.5) {
    m_dark = m_startDark;
    // Each change repaints every window: a burst of them is applied once, at the newest
    // value, at most once a frame.
    m_pending.setSingleShot(true);
    m_pending.setInterval(kFrameMs);
    connect(&m_pending, &QTimer::timeout, this, [this] { update(); });
    connect(&m_desktop, &ColorSchemeSource::changed, this, [this] {
        if (!m_pending.isActive()) m_pending.start();
    });
    if (auto preferred = m_desktop.preferred()) m_dark = *preferred == ColorScheme::dark;
}

namespace {
Appearance* g_shared = nullptr;

// Before the program says which desktop it follows: a desktop that states no scheme.
class Silent : public ColorSchemeSource {
  public:
    std::optional<ColorScheme> preferred() const override { return std::nullopt; }
};
} // namespace

Appearance& Appearance::makeShared(ColorSchemeSource& desktop) {
    Q_ASSERT(!g_shared);
    g_shared = new Appearance(desktop, QGuiApplication::palette());
    return *g_shared;
}

Appearance& Appearance::shared() {
    if (!g_shared) {
        static auto* silent = new Silent;
        makeShared(*silent);
    }
    return *g_shared;
}

std::optional<ColorScheme> Appearance::overrideFrom(const QByteArray& value) {
    const QByteArray v = value.toLower();
    if (v == "dark") return ColorScheme::dark;
    if (v == "light") return ColorScheme::light;
    return std::nullopt;
}

void Appearance::applyOverride(const QByteArray& value) {
    m_forced = overrideFrom(value);
    m_installed = true;
    update(true);
}

void Appearance::update(bool install) {
    bool dark = m_startDark;
    if (m_forced)
        dark = *m_forced == ColorScheme::dark;
    else if (auto preferred = m_desktop.preferred())
        dark = *preferred == ColorScheme::dark;
    const bool changed = dark != m_dark;
    m_dark = dark;
    // The styles take their palette when they start, so the app's own is installed from
    // the launch's appearance step on. A widgets application keeps a palette of its own.
    if (m_installed && (changed || install)) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setPalette(palette(m_dark));
        else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setPalette(palette(m_dark));
    }
    if (changed) emit darkChanged();
}

QPalette Appearance::palette(bool dark) {
    // Neutral greys with a faint violet cast, so the brand colours sit well on them.
    struct Colors {
        QColor window, base, alternate, text, dim, button, mid, shadow;
    };
    const Colors c = dark ? Colors{rgb(0x1e1c24), rgb(0x282630), rgb(0x2f2d38), rgb(0xf2f0f7),
                                   rgb(0x9a96a6), rgb(0x2d2b35), rgb(0x45424f), rgb(0x000000)}
                          : Colors{rgb(0xf6f5f9), rgb(0xffffff), rgb(0xf1eff6), rgb(0x1d1a26),
                                   rgb(0x6e6a7a), rgb(0xffffff), rgb(0xd4d1dc), rgb(0x9a96a6)};
    const QColor accent = Theme::accentColor().resolve(dark);
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternate);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.dim);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, dark ? c.mid.lighter(130) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, dark ? c.mid : c.mid.lighter(110));
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, dark ? rgb(0x121117) : c.mid.darker(130));
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.text);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.dim);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return p;
}

} // namespace sorv::app
