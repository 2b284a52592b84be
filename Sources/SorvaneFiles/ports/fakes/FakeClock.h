#pragma once
// A clock a test sets and moves by hand; both clocks move together. Any thread.

#include "ports/Clock.h"

#include <mutex>

namespace sorv::app {

class FakeClock : public Clock {
  public:
    DateTime now() const override {
        std::lock_guard lock(m_lock);
        return m_now;
    }
    std::chrono::steady_clock::time_point steady() const override {
        std::lock_guard lock(m_lock);
        return m_steady;
    }
    void set(DateTime date) {
        std::lock_guard lock(m_lock);
        m_now = date;
    }
    void advance(double seconds) {
        std::lock_guard lock(m_lock);
        m_now = m_now.adding(seconds);
        m_steady += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }

  private:
    mutable std::mutex m_lock;
    DateTime m_now = DateTime::now();
    std::chrono::steady_clock::time_point m_steady{};
};

} // namespace sorv::app
