#pragma once
// Work on two thread pools, one per priority, so a long chore on the utility pool never
// delays a preview. Pool threads of the utility pool run at low priority.

#include "ports/TaskRunner.h"

#include <QThreadPool>

namespace sorv::app {

class PoolTaskRunner : public TaskRunner {
  public:
    PoolTaskRunner();
    void run(TaskPriority priority, std::function<void()> work) override;
    bool waitForDone(int msecs) override;

  private:
    QThreadPool m_userInitiated;
    QThreadPool m_utility;
};

} // namespace sorv::app
