#pragma once
// One-shot timers of the Qt event loop.

#include "ports/Timers.h"

#include <QTimer>

namespace sorv::app {

class QtTimers : public Timers {
  public:
    void singleShot(int msecs, QObject* context, std::function<void()> action) override {
        QTimer::singleShot(msecs, context, std::move(action));
    }
};

} // namespace sorv::app
