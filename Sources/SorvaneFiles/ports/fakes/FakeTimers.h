#pragma once
// Timers that fire only when the test moves time on.

#include "ports/Timers.h"

#include <QPointer>

#include <vector>

namespace sorv::app {

class FakeTimers : public Timers {
  public:
    void singleShot(int msecs, QObject* context, std::function<void()> action) override {
        m_pending.push_back({m_now + msecs, QPointer<QObject>(context), std::move(action)});
    }
    /// Fires, in order of their times, the timers due within `msecs` from now.
    void advance(int msecs) {
        const long long until = m_now + msecs;
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->due <= until && (next == m_pending.end() || it->due < next->due)) next = it;
            if (next == m_pending.end()) break;
            Pending fired = std::move(*next);
            m_pending.erase(next);
            m_now = fired.due;
            if (fired.context) fired.action();
        }
        m_now = until;
    }
    size_t pendingCount() const { return m_pending.size(); }

  private:
    struct Pending {
        long long due;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    long long m_now = 0;
    std::vector<Pending> m_pending;
};

} // namespace sorv::app
