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

AppServices& AppServices::desktop() {
    static XdgAppIdentity identity;
    static SystemClock clock;
    static PoolTaskRunner tasks;
    static QtTimers timers;
    static QtDialogs dialogs;
    static XdgAutostart loginItem(identity, QCoreApplication::applicationFilePath());
    static DBusFileManager fileManager;
    static AppServices services(
        {DesktopWorkspace::shared(), identity, clock, tasks, timers, dialogs, loginItem, fileManager});
    return services;
}

} // namespace sorv::app
