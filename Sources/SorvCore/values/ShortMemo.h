#pragma once
// A small time-limited memo of text answers, shared by threads.
//
// The lock is held only to look up and to store: the answer is computed outside it, so two
// threads asking for the same key at once may both compute it (the later store wins), and
// a slow computation never blocks other keys. A stored answer counts from the moment its
// computation began. The memo never evicts one by one: past `kMaxEntries` it is emptied
// whole when the next answer is stored.

#include "values/DateTime.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sorv {

class ShortMemo {
  public:
    static constexpr std::size_t kMaxEntries = 20000;
    using Clock = std::function<DateTime()>;

    /// Answers are served for `lifetime` seconds. `clock` gives the current time (tests
    /// pass their own).
    explicit ShortMemo(double lifetime, Clock clock = &DateTime::now);
    ShortMemo(const ShortMemo&) = delete;
    ShortMemo& operator=(const ShortMemo&) = delete;

    double lifetime() const { return m_lifetime; }

    /// The stored answer for `key` when it is younger than the lifetime; otherwise the
    /// answer of `compute`, stored for later calls.
    std::string value(const std::string& key, const std::function<std::string()>& compute);

  private:
    struct Entry {
        std::string value;
        DateTime at;
    };
    const double m_lifetime;
    const Clock m_clock;
    std::unordered_map<std::string, Entry> m_store;
    std::mutex m_lock;
};

} // namespace sorv
