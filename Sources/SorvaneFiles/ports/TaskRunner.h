#pragma once
// Where the app model's long work runs: away from the main thread, on one of two queues
// so that background chores never hold up what the user is waiting for. The work must
// hand its result back to the main thread itself (a queued call on the model).
//
// `run` is called on the main thread; the work runs on another thread, in any order
// relative to other work.

#include <functional>

namespace sorv::app {

enum class TaskPriority {
    userInitiated, // previews, tidies and undos the user asked for
    utility,       // summaries and other refreshes nobody waits for
};

class TaskRunner {
  public:
    virtual ~TaskRunner() = default;
    virtual void run(TaskPriority priority, std::function<void()> work) = 0;
    /// Waits at most `msecs` for every started piece of work to end; true when all did.
    virtual bool waitForDone(int msecs) = 0;
};

} // namespace sorv::app
