#pragma once
// Work that waits until the test runs it, on the test's own thread, in the order the
// test chooses. Results the work posts arrive when the test lets the event loop run.

#include "ports/TaskRunner.h"

#include <QCoreApplication>

#include <deque>

namespace sorv::app {

class FakeTaskRunner : public TaskRunner {
  public:
    struct Task {
        TaskPriority priority;
        std::function<void()> work;
    };

    void run(TaskPriority priority, std::function<void()> work) override {
        pending.push_back({priority, std::move(work)});
    }
    bool waitForDone(int) override {
        runAll();
        return true;
    }

    /// Runs the task at `index` of those still pending, then delivers what it posted.
    void runAt(size_t index) {
        Task task = std::move(pending.at(index));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
        task.work();
        QCoreApplication::processEvents();
    }
    void runAll() {
        while (!pending.empty())
            runAt(0);
    }

    std::deque<Task> pending;
};

} // namespace sorv::app
