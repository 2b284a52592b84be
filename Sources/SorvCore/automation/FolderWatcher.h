#pragma once
// Reports that something changed inside one or more folder trees.
//
// Each watcher has its own thread, which plays the part of a private serial queue: every
// batch of changes is handed to `handler` there, one call at a time, never on the caller's
// thread. The receiver must move the news to the thread that owns its state.
//
// Batches are coalesced over `latency` seconds, except that the first change after a quiet
// spell of at least `latency` is delivered at once, so a single new download is seen
// without delay and a burst costs one call per `latency`. The handler gets the folders in
// which something changed (a lost event queue or a removed root is reported as a change
// of the root); callers that only need "something changed" may ignore the list.
//
// Ownership: one owner (the app model), which calls `start` and `stop` from one thread.
// `stop` may also be called from inside the handler, and runs inline then. When `stop`
// returns, no further handler call of that watcher starts. Destroying the watcher stops it,
// also from inside its own handler. A stopped watcher may be started again; it then reports
// only changes made from that moment on.
//
// Paths are watched as paths: a folder that is not there yet (its drive not mounted, say) is
// waited for, and one that is removed, moved away or replaced is reported and waited for again;
// once a folder is there under the path, it is watched and reported as a change.
//
// Failure: when the watcher cannot start (a relative path, or the system's limit on inotify
// instances or on watches is used up) `start` leaves it idle and `problem` says why; it may be
// started again later. When the limit on watches runs out while watching, the folders that
// could not be watched are reported as a change of their root, `problem` says so, and the
// watcher tries them again every few seconds, reporting the root once more when it has them.
//
// A handler may stop or destroy other watchers. When two handlers reach for each other's
// watcher at once, the one that would wait for a handler already waiting for it does not wait.

#include "platform/Inotify.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorv {

using platform::WatchProblem;

class FolderWatcher {
  public:
    using Handler = std::function<void(const std::vector<std::string>& changedPaths)>;

    FolderWatcher(std::vector<std::string> paths, double latency, Handler handler);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    /// Begins watching; does nothing while already watching or when there are no paths.
    void start();
    /// Ends watching; safe at any time, twice, before `start`, and from inside the handler.
    void stop();
    /// Whether a stream of changes is running (after a successful `start`, before `stop`).
    [[nodiscard]] bool isWatching() const;
    /// Why the last `start` left the watcher idle, or, while watching, `watchLimit` while part
    /// of a tree is not watched; `none` otherwise.
    [[nodiscard]] WatchProblem problem() const;

    const std::vector<std::string>& paths() const { return m_paths; }
    double latency() const { return m_latency; }

    struct Core; // shared with the watcher's thread, which may outlive this object

  private:
    std::vector<std::string> m_paths;
    double m_latency;
    std::shared_ptr<Core> m_core;
};

} // namespace sorv
