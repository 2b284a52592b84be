#include "automation/FolderWatcher.h"

#include "platform/Inotify.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace sorv {

using Clock = std::chrono::steady_clock;

struct FolderWatcher::Core {
    Handler handler;
    double latency = 0;
    int wakeFd = -1;

    std::mutex mutex;
    std::condition_variable idle;
    // The running stream; the thread delivers only batches of the stream that is current
    // when the handler call would start, which is what makes `stop` final.
    std::shared_ptr<platform::InotifyTree> stream;
    WatchProblem startProblem = WatchProblem::none;
    bool delivering = false;
    bool quit = false;
    std::thread thread;
    std::thread::id threadId;

    ~Core() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    void wake() const {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }
    static void loop(std::shared_ptr<Core> core);
};

namespace {

// The watcher whose handler runs on this thread, if any.
thread_local const FolderWatcher::Core* tDelivering = nullptr;

// Handlers that wait for another watcher (in its `stop` or destructor): key waits for value.
std::mutex gWaitsMutex;
std::map<const FolderWatcher::Core*, const FolderWatcher::Core*> gWaitsFor;

// Records, for the scope, that the handler running on this thread waits for `target`, unless
// `target`'s handler already waits (directly or through others) for this one: waiting then
// would never end, and `ok()` is false.
class WaitFor {
  public:
    explicit WaitFor(const FolderWatcher::Core* target) : m_from(tDelivering) {
        if (!m_from) return;
        std::lock_guard lock(gWaitsMutex);
        for (const FolderWatcher::Core* c = target; c;) {
            if (c == m_from) {
                m_ok = false;
                return;
            }
            auto it = gWaitsFor.find(c);
            c = it == gWaitsFor.end() ? nullptr : it->second;
        }
        gWaitsFor[m_from] = target;
        m_registered = true;
    }
    ~WaitFor() {
        if (!m_registered) return;
        std::lock_guard lock(gWaitsMutex);
        gWaitsFor.erase(m_from);
    }
    WaitFor(const WaitFor&) = delete;
    WaitFor& operator=(const WaitFor&) = delete;
    bool ok() const { return m_ok; }

  private:
    const FolderWatcher::Core* m_from;
    bool m_ok = true;
    bool m_registered = false;
};

} // namespace

void FolderWatcher::Core::loop(std::shared_ptr<Core> core) {
    std::shared_ptr<platform::InotifyTree> current;
    std::vector<std::string> pending;
    std::unordered_set<std::string> pendingSet;
    bool hasPending = false;
    auto latency = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(core->latency));
    Clock::time_point lastDelivery{};
    bool delivered = false;

    for (;;) {
        {
            std::lock_guard lock(core->mutex);
            if (core->quit) return;
            if (core->stream != current) {
                current = core->stream;
                pending.clear();
                pendingSet.clear();
                hasPending = false;
                delivered = false;
            }
        }
        int timeout = -1;
        if (hasPending && delivered) {
            auto left = lastDelivery + latency - Clock::now();
            timeout = left.count() <= 0
                          ? 0
                          : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        } else if (hasPending) {
            timeout = 0;
        }
        pollfd fds[3] = {{core->wakeFd, POLLIN, 0},
                         {current ? current->fd() : -1, POLLIN, 0},
                         {current ? current->mountsFd() : -1, POLLPRI, 0}};
        int r = ::poll(fds, current ? 3 : 1, timeout);
        if (r < 0 && errno != EINTR) return;
        bool woken = r > 0 && (fds[0].revents & POLLIN);
        if (woken) {
            uint64_t count;
            [[maybe_unused]] auto n = ::read(core->wakeFd, &count, sizeof count);
        }
        std::vector<std::string> changed;
        bool ok = true;
        // Each call reads a bounded amount, so a flood of events still lets batches out on time
        // and `stop` or the destructor through. A change of the mounts is seen by this poll only.
        if (current && r > 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)))
            ok = current->readEvents(changed);
        if (current && r > 0 && (fds[2].revents & POLLPRI)) current->mountsChanged(changed);
        if (!changed.empty()) {
            for (auto& c : changed)
                if (pendingSet.insert(c).second) pending.push_back(std::move(c));
            hasPending = true;
        }
        if (!ok) {
            std::lock_guard lock(core->mutex);
            if (core->stream == current) core->stream.reset();
        }
        if (woken || !hasPending) continue; // after a wake the stream may have changed
        auto now = Clock::now();
        if (delivered && now - lastDelivery < latency) continue;

        std::unique_lock lock(core->mutex);
        if (core->stream != current || core->quit) continue;
        core->delivering = true;
        lock.unlock();
        std::vector<std::string> batch;
        batch.swap(pending);
        pendingSet.clear();
        hasPending = false;
        lastDelivery = now;
        delivered = true;
        tDelivering = core.get();
        core->handler(batch);
        tDelivering = nullptr;
        lock.lock();
        core->delivering = false;
        core->idle.notify_all();
    }
}

FolderWatcher::FolderWatcher(std::vector<std::string> paths, double latency, Handler handler)
    : m_paths(std::move(paths)), m_latency(latency), m_core(std::make_shared<Core>()) {
    m_core->handler = std::move(handler);
    m_core->latency = latency;
    m_core->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FolderWatcher::~FolderWatcher() {
    stop();
    {
        std::lock_guard lock(m_core->mutex);
        m_core->quit = true;
    }
    m_core->wake();
    if (!m_core->thread.joinable()) return;
    // Destroyed from inside its own handler: the thread cannot wait for itself. It ends
    // when the handler returns, holding its own reference to the shared state.
    if (std::this_thread::get_id() == m_core->threadId) {
        m_core->thread.detach();
        return;
    }
    // From another watcher's handler that this watcher's handler waits for: joining would never
    // end. The thread ends when its handler returns, as above.
    WaitFor wait(m_core.get());
    if (wait.ok())
        m_core->thread.join();
    else
        m_core->thread.detach();
}

void FolderWatcher::start() {
    if (m_paths.empty() || m_core->wakeFd < 0) return;
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->stream) return;
    }
    // The watches exist before `start` returns, so every later change is reported.
    WatchProblem problem = WatchProblem::none;
    std::shared_ptr<platform::InotifyTree> tree = platform::InotifyTree::open(m_paths, problem);
    std::lock_guard lock(m_core->mutex);
    if (m_core->stream) return;
    m_core->startProblem = problem;
    if (!tree) return;
    m_core->stream = std::move(tree);
    if (!m_core->thread.joinable()) {
        m_core->thread = std::thread(&Core::loop, m_core);
        m_core->threadId = m_core->thread.get_id();
    }
    m_core->wake();
}

void FolderWatcher::stop() {
    std::unique_lock lock(m_core->mutex);
    if (!m_core->stream) return;
    m_core->stream.reset();
    // Inside this watcher's own handler: the running call is the last one, nothing to wait for.
    // Another watcher's thread is not ours and waits like any other caller.
    if (std::this_thread::get_id() == m_core->threadId) return;
    m_core->wake();
    if (!m_core->delivering) return;
    lock.unlock();
    WaitFor wait(m_core.get());
    lock.lock();
    // Its handler waits for the one calling: the call it is in is its last, as inside its own.
    if (!wait.ok()) return;
    m_core->idle.wait(lock, [&] { return !m_core->delivering; });
}

bool FolderWatcher::isWatching() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->stream != nullptr;
}

WatchProblem FolderWatcher::problem() const {
    std::lock_guard lock(m_core->mutex);
    if (m_core->stream) return m_core->stream->complete() ? WatchProblem::none : WatchProblem::watchLimit;
    return m_core->startProblem;
}

} // namespace sorv
