#include "model/AppServices.h"

#include "ports/Clock.h"
#include "ports/linux/DBusFileManager.h"
#include "ports/linux/DesktopWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/QtDialogs.h"
#include "ports/linux/QtTimers.h"
#include "ports/linux/XdgAppIdentity.h"
#include "ports/linux/XdgAutostart.h"

#include <QCoreApplication>

namespace sorv::app {

namespace {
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

AppServices::AppServices(Workspace& workspace, AppIdentity& identity)
    : AppServices(Ports{workspace, identity, Desktop::shared().clock, Desktop::shared().tasks,
                        Desktop::shared().timers, Desktop::shared().dialogs, Desktop::shared().loginItem,
                        Desktop::shared().fileManager}) {}

AppServices& AppServices::desktop() {
    static AppServices services(DesktopWorkspace::shared(), Desktop::shared().identity);
    return services;
}

} // namespace sorv::app
