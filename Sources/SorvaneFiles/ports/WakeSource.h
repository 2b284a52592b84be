#pragma once
// News that the computer woke from sleep. Main thread only.

#include <QObject>

namespace sorv::app {

class WakeSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    /// Whether wakes are reported at all; when not, the caller has to tell a wake by the
    /// wall clock jumping ahead of the steady clock.
    virtual bool isAvailable() const = 0;

  signals:
    void woke();
};

} // namespace sorv::app
