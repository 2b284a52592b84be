#pragma once
// The time the app model goes by: the wall clock for dates it shows and stores, a steady
// clock for measuring intervals (it stands still while the computer sleeps, as timers
// do), and one-shot and repeating timers that run their function on the main thread.
// Any thread may read the clocks; timers are main thread only.

#include "values/DateTime.h"

#include <chrono>
#include <functional>
#include <memory>

namespace sorv::app {

/// A timer that has been started; dropping it stops it.
class Timer {
  public:
    virtual ~Timer() = default;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    virtual std::chrono::steady_clock::time_point steady() const = 0;
    /// Seconds on the steady clock, from an arbitrary start.
    double steadySeconds() const {
        return std::chrono::duration<double>(steady().time_since_epoch()).count();
    }
    /// Runs `fn` once, `seconds` from now.
    [[nodiscard]] virtual std::unique_ptr<Timer> after(double seconds, std::function<void()> fn) = 0;
    /// Runs `fn` every `seconds`, first `seconds` from now.
    [[nodiscard]] virtual std::unique_ptr<Timer> every(double seconds, std::function<void()> fn) = 0;
};

} // namespace sorv::app
