#pragma once
// The system's clocks, and timers on the main thread's event loop (Qt's timers run on the
// steady clock).

#include "ports/Clock.h"

namespace sorv::app {

class SystemClock : public Clock {
  public:
    DateTime now() const override { return DateTime::now(); }
    std::chrono::steady_clock::time_point steady() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<Timer> after(double seconds, std::function<void()> fn) override;
    std::unique_ptr<Timer> every(double seconds, std::function<void()> fn) override;
};

} // namespace sorv::app
