#pragma once
// Wakes as logind announces them on the system bus: PrepareForSleep(false) is sent when
// the computer has resumed. Without a system bus (containers, some test machines) it
// reports nothing and says it is not available.

#include "ports/WakeSource.h"

#include <QDBusConnection>

namespace sorv::app {

class LogindWakeSource : public WakeSource {
    Q_OBJECT
  public:
    explicit LogindWakeSource(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    bool isAvailable() const override { return m_available; }

  private slots:
    void prepareForSleep(bool starting);

  private:
    bool m_available = false;
};

} // namespace sorv::app
