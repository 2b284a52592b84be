/*
 * Decides when a profile may be tidied automatically, keeping for each id whether it runs, its
 * quiet time, its failures and its last sweep. The caller reports events through runStarted(),
 * runFinished(), failed() and succeeded(), and the questions are answered from that record.
 * Waiting times are measured on the steady clock, so setting the wall clock does not stretch them;
 * schedules and sweeps use the DateTime passed in.
 */
#include "automation/AutomationPolicy.h"

#include "automation/Scheduler.h"
#include "model/Plan.h"

#include <algorithm>
#include <chrono>

namespace sorv {

AutomationPolicy::AutomationPolicy(SteadyClock steady) : m_steady(std::move(steady)) {
    if (!m_steady)
        m_steady = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

void AutomationPolicy::runStarted(const Uuid& id) {
    m_running.insert(id);
}

// Returns whether the folder changed during the run and clears that mark, so the answer is given
// once. Changes in the quiet time that starts here are ignored by folderChanged().
bool AutomationPolicy::runFinished(const Uuid& id) {
    m_running.erase(id);
    m_quietUntil[id] = m_steady() + kQuietAfterRun;
    return m_changedDuringRun.erase(id) > 0;
}

bool AutomationPolicy::isRunning(const Uuid& id) const {
    return m_running.count(id) > 0;
}

// False once the wait is over, though the entry stays so that a further failure continues the
// count.
bool AutomationPolicy::isBackingOff(const Uuid& id) const {
    auto it = m_failures.find(id);
    return it != m_failures.end() && m_steady() < it->second.retrySteady;
}

AutomationPolicy::WatchAction AutomationPolicy::folderChanged(const Uuid& id, std::int64_t settleSeconds) {
    if (isRunning(id)) {
        m_changedDuringRun.insert(id);
        return WatchAction::afterRun();
    }
    const double now = m_steady();
    if (auto q = m_quietUntil.find(id); q != m_quietUntil.end() && q->second > now)
        return WatchAction::ignore();
    if (isBackingOff(id)) return WatchAction::tidy(m_failures.at(id).retrySteady - now);
    // The settle time gets one second more and at least 2 in all: 0 gives 2, 5 gives 6.
    return WatchAction::tidy(std::max(static_cast<double>(settleSeconds) + 1, 2.0));
}

bool AutomationPolicy::scheduleDue(const Profile& profile, DateTime now, DateTime launchedAt,
                                   const icu::Calendar& calendar) const {
    const Automation& a = profile.automation;
    if (a.schedule.kind == ScheduleKind::off) return false;
    if (isRunning(profile.id) || isBackingOff(profile.id)) return false;
    return Scheduler::isDue(a.schedule, profile.lastRun, a.scheduleSince, now, launchedAt, calendar);
}

// A true answer also records the sweep as done, so asking uses up the turn. Before the first sweep
// the interval counts from the launch.
bool AutomationPolicy::sweepDue(const Profile& profile, DateTime now, DateTime launchedAt) {
    if (!profile.automation.watch || profile.options.leaveRecentDays <= 0) return false;
    if (isRunning(profile.id) || isBackingOff(profile.id)) return false;
    auto it = m_lastSweep.find(profile.id);
    DateTime last = it != m_lastSweep.end() ? it->second : launchedAt;
    // A clock set back would otherwise hold the sweeps off for as long as it was set back:
    // the hour counts again from the step.
    if (now < last) m_lastSweep[profile.id] = last = now;
    if (now.since(last) > kSweepInterval) {
        m_lastSweep[profile.id] = now;
        return true;
    }
    return false;
}

// The wait doubles with each failure in a row: 120 s, then 240, then 480, up to the cap. It is
// stored twice: the steady time decides, the wall time is what retryAt() returns.
void AutomationPolicy::failed(const Uuid& id, DateTime now) {
    int n = 0;
    if (auto it = m_failures.find(id); it != m_failures.end()) n = it->second.count;
    // 120 s doubled n times reaches the cap at n = 8; clamping first keeps the power small.
    double delay = kFirstBackoff;
    for (int i = 0; i < std::min(n, 16); ++i)
        delay *= 2;
    delay = std::min(delay, kMaxBackoff);
    m_failures[id] = Failures{n + 1, now.adding(delay), m_steady() + delay};
}

void AutomationPolicy::succeeded(const Uuid& id) {
    m_failures.erase(id);
}

std::optional<DateTime> AutomationPolicy::retryAt(const Uuid& id) const {
    auto it = m_failures.find(id);
    if (it == m_failures.end()) return std::nullopt;
    return it->second.retryAt;
}

// A run in progress and its quiet time are left as they are.
void AutomationPolicy::reset(const Uuid& id) {
    m_failures.erase(id);
    m_lastSweep.erase(id);
    m_changedDuringRun.erase(id);
}

} // namespace sorv

namespace sorv {

// Gives the first reason that applies, or nothing both when the plan may run and when it includes
// no items. The limit itself is allowed: with a limit of 20, 20 items pass and 21 wait.
std::optional<std::string> AutomationPolicy::waitingReason(const Plan& plan, const Profile& profile) {
    const int included = plan.includedCount();
    if (included <= 0) return std::nullopt;
    const Automation& a = profile.automation;
    if (plan.warning && !a.allowCloud) return "it’s a cloud folder (allow it under Automatic tidying)";
    if (plan.destructiveCount() > 0 && !a.allowTrash) return "some items would go to the Trash";
    if (included > a.maxItemsWithoutPreview)
        return std::to_string(included) + (included == 1 ? " item" : " items") +
               " would be more than your limit of " + std::to_string(a.maxItemsWithoutPreview);
    return std::nullopt;
}

} // namespace sorv
