/*
 * Serves text answers from a time-limited map, with one clock reading per call used both to judge
 * a stored entry's age and to stamp a new one.
 */
#include "values/ShortMemo.h"

namespace sorv {

ShortMemo::ShortMemo(double lifetime, Clock clock) : m_lifetime(lifetime), m_clock(std::move(clock)) {}

std::string ShortMemo::value(const std::string& key, const std::function<std::string()>& compute) {
    const DateTime now = m_clock();
    {
        std::lock_guard guard(m_lock);
        auto it = m_store.find(key);
        if (it != m_store.end() && now.since(it->second.at) < m_lifetime) return it->second.value;
    }
    std::string computed = compute();
    std::lock_guard guard(m_lock);
    // Tested before the store, so the map can reach 20001 entries.
    if (m_store.size() > kMaxEntries) m_store.clear();
    m_store.insert_or_assign(key, Entry{computed, now});
    return computed;
}

} // namespace sorv
