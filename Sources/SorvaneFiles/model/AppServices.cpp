#include "model/AppServices.h"

#include "ports/linux/DesktopWorkspace.h"
#include "ports/linux/XdgAppIdentity.h"

namespace sorv::app {

AppServices& AppServices::desktop() {
    static XdgAppIdentity identity;
    static AppServices services(DesktopWorkspace::shared(), identity);
    return services;
}

} // namespace sorv::app
