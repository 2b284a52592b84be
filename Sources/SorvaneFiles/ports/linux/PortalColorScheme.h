#pragma once
// The colour scheme the desktop portal reports: the setting "color-scheme" of the
// namespace "org.freedesktop.appearance" (1 prefers dark; 0, no preference, and 2,
// prefers light, count as light), asked once without waiting and followed through the
// portal's change signal. Without a portal on the session bus it never answers.

#include "ports/ColorScheme.h"

#include <QDBusVariant>
#include <QVariant>

namespace sorv::app {

class PortalColorScheme : public ColorSchemeSource {
    Q_OBJECT
  public:
    explicit PortalColorScheme(QObject* parent = nullptr);
    std::optional<ColorScheme> preferred() const override { return m_scheme; }

    /// The scheme a portal value stands for; portals wrap it in one or two variants.
    /// Absent for a value that is not a number.
    static std::optional<ColorScheme> fromPortalValue(const QVariant& value);

  private slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

  private:
    void apply(std::optional<ColorScheme> scheme);
    std::optional<ColorScheme> m_scheme;
};

} // namespace sorv::app
