#include "automation/FolderWatcher.h"

#include "platform/Inotify.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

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

void FolderWatcher::Core::loop(std::shared_ptr<Core> core) {
    std::shared_ptr<platform::InotifyTree> current;
    std::vector<std::string> pending;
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
        pollfd fds[2] = {{core->wakeFd, POLLIN, 0}, {current ? current->fd() : -1, POLLIN, 0}};
        int r = ::poll(fds, current ? 2 : 1, timeout);
        if (r < 0 && errno != EINTR) return;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count;
            [[maybe_unused]] auto n = ::read(core->wakeFd, &count, sizeof count);
            continue; // the stream may have changed
        }
        if (current && r > 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) {
            std::vector<std::string> changed;
            bool ok = current->readEvents(changed);
            for (auto& c : changed) {
                bool seen = false;
                for (const auto& p : pending)
                    seen = seen || p == c;
                if (!seen) pending.push_back(std::move(c));
            }
            hasPending = hasPending || !changed.empty();
            if (!ok) {
                std::lock_guard lock(core->mutex);
                if (core->stream == current) core->stream.reset();
            }
        }
        if (!hasPending) continue;
        auto now = Clock::now();
        if (delivered && now - lastDelivery < latency) continue;

        std::unique_lock lock(core->mutex);
        if (core->stream != current || core->quit) continue;
        core->delivering = true;
        lock.unlock();
        std::vector<std::string> batch;
        batch.swap(pending);
        hasPending = false;
        lastDelivery = now;
        delivered = true;
        core->handler(batch);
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
    if (std::this_thread::get_id() == m_core->threadId)
        m_core->thread.detach();
    else
        m_core->thread.join();
}

void FolderWatcher::start() {
    if (m_paths.empty() || m_core->wakeFd < 0) return;
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->stream) return;
    }
    // The watches exist before `start` returns, so every later change is reported.
    std::shared_ptr<platform::InotifyTree> tree = platform::InotifyTree::open(m_paths);
    if (!tree) return;
    std::lock_guard lock(m_core->mutex);
    if (m_core->stream) return;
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
    m_core->idle.wait(lock, [&] { return !m_core->delivering; });
}

bool FolderWatcher::isWatching() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->stream != nullptr;
}

} // namespace sorv
