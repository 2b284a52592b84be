#pragma once
// A wake source a test fires by hand, or switches off to stand for a machine without one.

#include "ports/WakeSource.h"

namespace sorv::app {

class FakeWakeSource : public WakeSource {
    Q_OBJECT
  public:
    bool isAvailable() const override { return available; }
    void wake() { emit woke(); }
    bool available = true;
};

} // namespace sorv::app
