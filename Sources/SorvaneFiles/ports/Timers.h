#pragma once
// One-shot timers on the main thread. Main thread only.

#include <QObject>

#include <functional>

namespace sorv::app {

class Timers {
  public:
    virtual ~Timers() = default;
    /// Calls `action` once after `msecs`, on the main thread, unless `context` is gone by then.
    virtual void singleShot(int msecs, QObject* context, std::function<void()> action) = 0;
};

} // namespace sorv::app
