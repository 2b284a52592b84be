#pragma once
// The time the app model goes by: the wall clock for dates it shows and stores, and a
// steady clock for measuring intervals (progress thinning). Any thread may call both.

#include "values/DateTime.h"

#include <chrono>

namespace sorv::app {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    virtual std::chrono::steady_clock::time_point steady() const = 0;
};

/// The system's clocks.
class SystemClock : public Clock {
  public:
    DateTime now() const override { return DateTime::now(); }
    std::chrono::steady_clock::time_point steady() const override { return std::chrono::steady_clock::now(); }
};

} // namespace sorv::app
