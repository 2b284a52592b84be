#pragma once
// A clock that moves only when the test says so. `advance` moves both clocks together and
// runs the timers that come due on the way, in order, each with the clocks set to its
// moment; `set` and `sleep` move the wall clock alone, as a suspended computer sees it.
// The clocks may be read from any thread; timers and moving the clock are for the test's
// thread.

#include "ports/Clock.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <mutex>

namespace sorv::app {

class FakeClock : public Clock {
  public:
    explicit FakeClock(DateTime start = DateTime::now()) : m_wall(start) {}

    DateTime now() const override {
        std::lock_guard lock(m_lock);
        return m_wall;
    }
    std::chrono::steady_clock::time_point steady() const override {
        std::lock_guard lock(m_lock);
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(m_steady)));
    }
    std::unique_ptr<Timer> after(double seconds, std::function<void()> fn) override {
        return add(seconds, 0, std::move(fn));
    }
    std::unique_ptr<Timer> every(double seconds, std::function<void()> fn) override {
        return add(seconds, seconds, std::move(fn));
    }

    void set(DateTime date) {
        std::lock_guard lock(m_lock);
        m_wall = date;
    }
    void advance(double seconds) {
        const double target = m_steady + seconds;
        for (;;) {
            auto next =
                std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                    return a.due < b.due || (a.due == b.due && a.order < b.order);
                });
            if (next == m_entries.end() || next->due > target) break;
            move(next->due);
            auto fn = next->fn; // the timer may be dropped while it runs
            if (next->interval > 0)
                next->due += next->interval;
            else
                m_entries.erase(next);
            fn();
        }
        move(target);
    }
    void sleep(double seconds) {
        std::lock_guard lock(m_lock);
        m_wall = m_wall.adding(seconds);
    }
    int pendingTimers() const { return int(m_entries.size()); }

  private:
    struct Entry {
        std::uint64_t order;
        double due, interval;
        std::function<void()> fn;
    };
    class Handle : public Timer {
      public:
        Handle(FakeClock& clock, std::uint64_t order) : m_clock(clock), m_order(order) {}
        ~Handle() override {
            m_clock.m_entries.remove_if([this](const Entry& e) { return e.order == m_order; });
        }

      private:
        FakeClock& m_clock;
        std::uint64_t m_order;
    };
    std::unique_ptr<Timer> add(double seconds, double interval, std::function<void()> fn) {
        const std::uint64_t order = m_nextOrder++;
        m_entries.push_back({order, m_steady + std::max(0.0, seconds), interval, std::move(fn)});
        return std::make_unique<Handle>(*this, order);
    }
    void move(double steady) {
        std::lock_guard lock(m_lock);
        m_wall = m_wall.adding(steady - m_steady);
        m_steady = steady;
    }

    mutable std::mutex m_lock;
    DateTime m_wall;
    double m_steady = 1000;
    std::uint64_t m_nextOrder = 0;
    std::list<Entry> m_entries;
};

} // namespace sorv::app
