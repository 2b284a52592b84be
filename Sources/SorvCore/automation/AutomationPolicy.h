#pragma once
// What keeps automatic tidying calm and safe, per folder setup: which setups are running,
// a short quiet spell after each run (a run's own moves must not trigger the next run),
// changes seen during a run (looked at again when it ends), consecutive failures with a
// doubling back-off, and the time of each setup's last sweep.
//
// The policy only answers; it never starts anything. The app model owns one instance, made
// empty at each launch and kept in memory only, and uses it on its main thread only (no
// locks). A setup it has never seen counts as idle, not quiet, not backing off and never
// swept.
//
// Time: the quiet spell and the back-off are measured on a steady clock, so that a wall
// clock set back (or forward) neither silences changes for the size of the step nor ends a
// back-off early. The wall-clock dates passed in serve the schedules, the sweeps and the
// retry time shown to the user. `waitingReason` is static and pure, and is also asked by the engine's
// automatic tidy on a background thread before anything is changed.

#include "model/Profile.h"
#include "values/DateTime.h"
#include "values/Uuid.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <unicode/calendar.h>

namespace sorv {

struct Plan;

class AutomationPolicy {
  public:
    static constexpr double kQuietAfterRun = 4;    // seconds of ignored changes after a run
    static constexpr double kFirstBackoff = 120;   // delay after the first failure
    static constexpr double kMaxBackoff = 21600;   // longest delay after failures (6 hours)
    static constexpr double kSweepInterval = 3600; // least time between two sweeps of a setup

    /// The answer to a reported change of a setup's folder.
    struct WatchAction {
        enum class Kind { tidy, ignore, afterRun };
        Kind kind = Kind::ignore;
        double after = 0; // seconds until the automatic run; only for `tidy`

        static WatchAction tidy(double after) { return {Kind::tidy, after}; }
        static WatchAction ignore() { return {Kind::ignore, 0}; }
        static WatchAction afterRun() { return {Kind::afterRun, 0}; }
        bool operator==(const WatchAction& o) const {
            return kind == o.kind && (kind != Kind::tidy || after == o.after);
        }
    };

    /// Seconds on a clock that never steps, from an arbitrary start.
    using SteadyClock = std::function<double()>;

    /// Measures intervals on `steady`; on the system's steady clock when none is given.
    explicit AutomationPolicy(SteadyClock steady = {});

    /// A tidy, automatic tidy or undo of the setup starts.
    void runStarted(const Uuid& id);
    /// The setup's run ended; starts the quiet spell. True when its folder changed meanwhile.
    [[nodiscard]] bool runFinished(const Uuid& id);
    [[nodiscard]] bool isRunning(const Uuid& id) const;

    /// What to do about a reported change: wait for the run going on, ignore it in the quiet
    /// spell, or tidy after the settle time (or when a back-off ends).
    [[nodiscard]] WatchAction folderChanged(const Uuid& id, std::int64_t settleSeconds);

    /// Whether the setup's schedule wants a run now (never while running or backing off).
    [[nodiscard]] bool scheduleDue(const Profile& profile, DateTime now, DateTime launchedAt,
                                   const icu::Calendar& calendar) const;

    /// Whether a watched setup that leaves recent items alone should be looked at again now,
    /// without a reported change (its items become eligible just by growing older). A true
    /// answer records the sweep; the first comes just over an hour after launch.
    [[nodiscard]] bool sweepDue(const Profile& profile, DateTime now, DateTime launchedAt);

    /// An automatic run failed at `now`: the next may start after 120 s, doubling per failure
    /// up to 6 h.
    void failed(const Uuid& id, DateTime now);
    /// Forgets the setup's failures, ending any back-off.
    void succeeded(const Uuid& id);
    /// When the setup may run again after failures, on the wall clock as it read at the
    /// failure; absent without failures.
    [[nodiscard]] std::optional<DateTime> retryAt(const Uuid& id) const;
    /// Forgets failures, the last sweep and a change seen during a run.
    void reset(const Uuid& id);

    /// Why an automatic run of this plan must wait for the user's preview, or absent when it
    /// may go ahead. Starts in lower case: callers put it after "Waiting for you: ".
    [[nodiscard]] static std::optional<std::string> waitingReason(const Plan& plan, const Profile& profile);

  private:
    struct Failures {
        int count = 0;
        DateTime retryAt;   // shown
        double retrySteady; // what counts
    };
    bool isBackingOff(const Uuid& id) const;

    SteadyClock m_steady;
    std::unordered_set<Uuid> m_running;
    std::unordered_map<Uuid, double> m_quietUntil; // steady seconds
    std::unordered_set<Uuid> m_changedDuringRun;
    std::unordered_map<Uuid, Failures> m_failures;
    std::unordered_map<Uuid, DateTime> m_lastSweep;
};

} // namespace sorv
