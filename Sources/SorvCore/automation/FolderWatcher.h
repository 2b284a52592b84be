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
// Failure: when nothing can be watched (no path exists, or the system's limit on watches is
// used up) `start` leaves the watcher idle without a word; it may be started again later.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorv {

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

    const std::vector<std::string>& paths() const { return m_paths; }
    double latency() const { return m_latency; }

    struct Core; // shared with the watcher's thread, which may outlive this object

  private:
    std::vector<std::string> m_paths;
    double m_latency;
    std::shared_ptr<Core> m_core;
};

} // namespace sorv
