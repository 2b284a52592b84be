#pragma once
// Thins progress reports that come faster than anyone can read: a report passes when
// more than `interval` has gone by since the last one that passed, or when it is the
// last (done equals total). The first always passes. One thread at a time.

#include <chrono>
#include <functional>

namespace sorv::app {

class ProgressThrottle {
  public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    ProgressThrottle(std::chrono::duration<double> interval, Now now)
        : m_interval(interval), m_now(std::move(now)) {}

    [[nodiscard]] bool pass(int done, int total) {
        const auto now = m_now();
        if (m_passedAny && done != total && now - m_last <= m_interval) return false;
        m_passedAny = true;
        m_last = now;
        return true;
    }

  private:
    std::chrono::duration<double> m_interval;
    Now m_now;
    bool m_passedAny = false;
    std::chrono::steady_clock::time_point m_last{};
};

} // namespace sorv::app
