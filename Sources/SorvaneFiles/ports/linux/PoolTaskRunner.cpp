/*
 * Sends each task to the pool of its priority and waits for both pools against one shared
 * deadline.
 */
#include "ports/linux/PoolTaskRunner.h"

#include <QDeadlineTimer>

namespace sorv::app {

PoolTaskRunner::PoolTaskRunner() {
    m_utility.setMaxThreadCount(2);
    m_utility.setThreadPriority(QThread::LowPriority);
}

void PoolTaskRunner::run(TaskPriority priority, std::function<void()> work) {
    QThreadPool& pool = priority == TaskPriority::utility ? m_utility : m_userInitiated;
    pool.start(std::move(work));
}

// A negative time waits without limit. Otherwise the second pool gets what the first left over: of
// 500 ms, 300 spent on the first leave 200.
bool PoolTaskRunner::waitForDone(int msecs) {
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    const bool first = m_userInitiated.waitForDone(msecs < 0 ? -1 : int(deadline.remainingTime()));
    const bool second =
        m_utility.waitForDone(msecs < 0 ? -1 : int(std::max<qint64>(0, deadline.remainingTime())));
    return first && second;
}

} // namespace sorv::app
