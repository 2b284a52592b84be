#include "model/AppServices.h"

#include "ports/linux/DBusFileManager.h"
#include "ports/linux/DesktopWorkspace.h"
#include "ports/linux/DialogPathChooser.h"
#include "ports/linux/FreedesktopNotifications.h"
#include "ports/linux/LogindWakeSource.h"
#include "ports/linux/NetworkUpdateSource.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/PortalColorScheme.h"
#include "ports/linux/QtDialogs.h"
#include "ports/linux/QtTimers.h"
#include "ports/linux/SystemClock.h"
#include "ports/linux/XdgAppIdentity.h"
#include "ports/linux/XdgAutostart.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace sorv::app {

namespace {
class NoNotifications : public Notifications {
  public:
    void post(const QString&, const QString&, const std::optional<QString>&) override {}
};
class NoUpdates : public UpdateSource {
  public:
    // The failure is queued instead of being reported inside this call, so the caller has returned
    // from fetch() before done runs with nullopt. It needs a running event loop to arrive.
    void fetch(const QByteArray&, Done done) override {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done)] { done(std::nullopt); },
            Qt::QueuedConnection);
    }
    std::string publicKey() const override { return {}; }
};
class NoWakes : public WakeSource {
  public:
    bool isAvailable() const override { return false; }
};
class NoColorScheme : public ColorSchemeSource {
  public:
    std::optional<ColorScheme> preferred() const override { return std::nullopt; }
};
class NoPaths : public PathChooser {
  public:
    std::optional<QString> chooseFile() override { return std::nullopt; }
    std::optional<QString> chooseFolder() override { return std::nullopt; }
};

// Members are built in the order written: loginItem takes identity, so identity must stay above
// it.
struct Desktop {
    XdgAppIdentity identity;
    SystemClock clock;
    PoolTaskRunner tasks;
    QtTimers timers;
    QtDialogs dialogs;
    XdgAutostart loginItem{identity, QCoreApplication::applicationFilePath()};
    DBusFileManager fileManager;

    static Desktop& shared() {
        static Desktop desktop;
        return desktop;
    }
};
} // namespace

// A port that was passed in is kept; just the null ones are replaced.
AppServices::AppServices(Ports ports, Optional more) : m_ports(ports), m_more(more) {
    // Kept for the process, as bus objects must not be torn down after the application.
    static auto* noNotifications = new NoNotifications;
    static auto* noUpdates = new NoUpdates;
    static auto* noWakes = new NoWakes;
    static auto* noColorScheme = new NoColorScheme;
    static auto* noPaths = new NoPaths;
    if (!m_more.notifications) m_more.notifications = noNotifications;
    if (!m_more.updates) m_more.updates = noUpdates;
    if (!m_more.wake) m_more.wake = noWakes;
    if (!m_more.colorScheme) m_more.colorScheme = noColorScheme;
    if (!m_more.paths) m_more.paths = noPaths;
}

// Even with a clock given, the other ports come from Desktop::shared(), whose login item asks Qt
// for the program's path. The application object should therefore exist before this is called.
AppServices::AppServices(Workspace& workspace, AppIdentity& identity, Optional more, Clock* clock)
    : AppServices(Ports{workspace, identity, clock ? *clock : Desktop::shared().clock,
                        Desktop::shared().tasks, Desktop::shared().timers, Desktop::shared().dialogs,
                        Desktop::shared().loginItem, Desktop::shared().fileManager},
                  more) {}

AppServices& AppServices::desktop() {
    XdgAppIdentity& identity = Desktop::shared().identity;
    static auto* notifications = new FreedesktopNotifications(
        QDBusConnection::sessionBus(), QStringLiteral("Sorvane File"), identity.desktopId());
    static auto* updates = new NetworkUpdateSource;
    static auto* wake = new LogindWakeSource;
    static auto* colorScheme = new PortalColorScheme;
    static auto* paths = new DialogPathChooser;
    // AppServices stores references and pointers, not the ports themselves, so whatever is passed
    // here must live as long as the process.
    static AppServices services(DesktopWorkspace::shared(), identity,
                                {notifications, updates, wake, colorScheme, paths});
    return services;
}

void AppServices::setDesktopMainWindow(std::function<void()> show) {
    DesktopWorkspace::shared().setShowMainWindow(std::move(show));
}

} // namespace sorv::app
