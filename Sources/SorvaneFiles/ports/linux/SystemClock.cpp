/*
 * Makes timers on Qt's event loop whose handle controls them: dropping it ends the calls, so a
 * caller keeps it as long as it wants them.
 */
#include "ports/linux/SystemClock.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace sorv::app {

namespace {
class QtTimer : public Timer {
  public:
    QtTimer(double seconds, bool repeating, std::function<void()> fn) : m_timer(new QTimer) {
        m_timer->setSingleShot(!repeating);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fn));
        // Negative times count as zero, and the rest round to the nearest millisecond: 1.2346
        // seconds become 1235.
        m_timer->start(std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000)));
    }
    ~QtTimer() override {
        // The timer may be dropped from inside its own call.
        m_timer->stop();
        m_timer->disconnect();
        // Deletion waits for the event loop, since the QTimer may still be emitting.
        m_timer->deleteLater();
    }

  private:
    QTimer* m_timer;
};
} // namespace

std::unique_ptr<Timer> SystemClock::after(double seconds, std::function<void()> fn) {
    return std::make_unique<QtTimer>(seconds, false, std::move(fn));
}

std::unique_ptr<Timer> SystemClock::every(double seconds, std::function<void()> fn) {
    return std::make_unique<QtTimer>(seconds, true, std::move(fn));
}

} // namespace sorv::app
