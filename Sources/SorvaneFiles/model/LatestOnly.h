#pragma once
// Background work whose result is wanted only while nothing newer was asked for: a
// search as the user types, a scan of a folder just chosen, a reload. Each `run` starts
// the work on the task runner and, when it ends, hands its result to `apply` on the main
// thread, unless another `run` was started meanwhile, `cancel` was called, or this
// object is gone; then the result is dropped unseen.
//
//     LatestOnly latest(services.tasks());
//     latest.run(TaskPriority::userInitiated,
//                [folder] { return scan(folder); },              // a worker thread
//                [this](ScanResult result) { show(result); });   // the main thread
//
// Work that takes long may ask whether it still matters and stop early: work that takes
// a `const LatestOnly::Superseded&` is given one, answering true from any thread once a
// newer `run` or `cancel` came.
//
// A result crosses threads once, moved, never copied: large results travel as
// `std::shared_ptr<const T>`.
//
// Threads: construct, `run`, `cancel` and destroy on the main thread (the thread whose
// event loop delivers results). The task runner must outlive this object.

#include "ports/TaskRunner.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace sorv::app {

class LatestOnly {
  private:
    struct Shared {
        std::mutex lock;
        QObject* receiver = nullptr; // null once the owner is gone
        std::atomic<std::uint64_t> generation{0};
    };

  public:
    /// Answers whether the run it was handed to is no longer the newest. Any thread.
    class Superseded {
      public:
        bool operator()() const { return m_shared->generation.load() != m_generation; }

      private:
        friend class LatestOnly;
        Superseded(std::shared_ptr<Shared> shared, std::uint64_t generation)
            : m_shared(std::move(shared)), m_generation(generation) {}
        std::shared_ptr<Shared> m_shared;
        std::uint64_t m_generation;
    };

    explicit LatestOnly(TaskRunner& tasks)
        : m_tasks(tasks), m_receiver(std::make_unique<QObject>()), m_shared(std::make_shared<Shared>()) {
        m_shared->receiver = m_receiver.get();
    }
    ~LatestOnly() {
        std::lock_guard guard(m_shared->lock);
        m_shared->receiver = nullptr;
        ++m_shared->generation;
        // Deleting the receiver drops any result already posted to it.
    }
    LatestOnly(const LatestOnly&) = delete;
    LatestOnly& operator=(const LatestOnly&) = delete;

    /// Starts `work` on the task runner; its result goes to `apply` only while this run
    /// is still the newest. `work` returns a value (or nothing, and then `apply` takes
    /// nothing).
    template <typename Work, typename Apply> void run(TaskPriority priority, Work work, Apply apply) {
        const std::uint64_t generation = ++m_shared->generation;
        m_tasks.run(priority, [shared = m_shared, generation, work = std::move(work),
                               apply = std::move(apply)]() mutable {
            if (shared->generation.load() != generation) return; // superseded before it began
            if constexpr (std::is_invocable_v<Work&, const Superseded&>) {
                deliver(shared, generation, std::move(apply),
                        [&] { return work(Superseded(shared, generation)); });
            } else {
                deliver(shared, generation, std::move(apply), [&] { return work(); });
            }
        });
    }

    /// Drops every result still to come.
    void cancel() { ++m_shared->generation; }

    /// Grows with every `run` and `cancel`; a result is applied only under the number its
    /// run was given.
    std::uint64_t generation() const { return m_shared->generation.load(); }

  private:
    template <typename Apply, typename Compute>
    static void deliver(const std::shared_ptr<Shared>& shared, std::uint64_t generation, Apply apply,
                        Compute compute) {
        using Result = decltype(compute());
        if constexpr (std::is_void_v<Result>) {
            compute();
            post(shared, generation, [apply = std::move(apply)]() mutable { apply(); });
        } else {
            // Held by a shared pointer so the queued call can be copied without copying it.
            auto result = std::make_shared<Result>(compute());
            post(shared, generation,
                 [apply = std::move(apply), result]() mutable { apply(std::move(*result)); });
        }
    }

    template <typename Call>
    static void post(const std::shared_ptr<Shared>& shared, std::uint64_t generation, Call call) {
        std::lock_guard guard(shared->lock);
        if (!shared->receiver || shared->generation.load() != generation) return;
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared, generation, call = std::make_shared<Call>(std::move(call))] {
                // Checked again here: a newer run may have started while this one was queued.
                if (shared->generation.load() == generation) (*call)();
            },
            Qt::QueuedConnection);
    }

    TaskRunner& m_tasks;
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<Shared> m_shared;
};

} // namespace sorv::app
