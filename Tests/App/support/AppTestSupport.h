#pragma once
// Shared helpers of the app's tests: paths of the built programs, where screenshots go,
// and the stand-in desktop portal on the test's private session bus.

#include <QObject>
#include <QProcess>
#include <QString>

namespace sorv::app::test {

/// The built app.
QString appPath();
/// A helper program built from Tests/App/helpers/NAME.cpp.
QString helperPath(const QString& name);
/// build/screenshots, created when missing.
QString screenshotDir();

/// The stand-in portal, owning org.freedesktop.portal.Desktop while it lives.
class PortalStandIn : public QObject {
    Q_OBJECT
  public:
    /// Starts it with a colour scheme (0 no preference, 1 dark, 2 light) and waits until
    /// it owns its name.
    explicit PortalStandIn(uint scheme, QObject* parent = nullptr);
    ~PortalStandIn() override;
    bool isReady() const { return m_ready; }
    /// Changes the scheme; the portal announces it with its change signal.
    Q_INVOKABLE void setScheme(uint scheme);

  private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace sorv::app::test
