#include "ports/linux/LogindWakeSource.h"

namespace sorv::app {

LogindWakeSource::LogindWakeSource(QDBusConnection bus, QObject* parent) : WakeSource(parent) {
    // Connecting by the service's name keeps out the same signal sent by anyone else.
    m_available =
        bus.isConnected() &&
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                    QStringLiteral("b"), this, SLOT(prepareForSleep(bool)));
}

void LogindWakeSource::prepareForSleep(bool starting) {
    if (!starting) emit woke();
}

} // namespace sorv::app
