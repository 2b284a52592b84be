#pragma once
// Automatic tidying of the app: one folder watcher per setup that watches its folder, a
// tick once a minute (the update check, then the hourly sweeps and the due schedules),
// reported changes turned into delayed automatic runs through the `AutomationPolicy`, the
// runs themselves on a low-priority pool through the engine's `tidyNow`, and their results
// as a note per setup, the last result and notifications. Nothing here raises an alert.
//
// The app model owns one and is its host: the host holds the setups, the pause switch, the
// run sheet's manual run, the policy's state (shared with manual runs), the notes, the
// setups that need access, and the notifications. Timers and clocks come from the `Clock`
// port, wakes from the `WakeSource` port (without one, the wall clock jumping ahead of the
// steady clock between two ticks counts as a wake), watchers from a factory (the core's
// `FolderWatcher` unless a test hands in its own).
//
// Watches that could not start (the system's inotify limits used up) are tried again at
// each tick and whenever another watch of the app stops, and meanwhile their setup's note
// says why its folder is not watched; once one starts, the folder is looked at for what
// arrived unseen. An automatic run first checks that the folder under the setup's path is
// the one its bookmark names: a folder that moved is followed (its watch too), anything
// else there is left alone with a note until the user previews it. A run that could not
// write its journal is noted and tried again at the next tick.
//
// Threads: main thread only. Watchers report on their own threads and the runs end on the
// pool's; both hand over to the main thread. Destroying it stops the watchers and waits for
// running automatic runs, whose results are then dropped.

#include "automation/AutomationPolicy.h"
#include "model/Profile.h"
#include "values/DateTime.h"
#include "values/Uuid.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorv {
class Sorvane;
}

namespace sorv::app {

class Clock;
class Timer;
class WakeSource;

/// What automatic tidying needs of the app model.
class AutomationHost {
  public:
    virtual ~AutomationHost() = default;
    /// The folder setups, in list order.
    virtual const std::vector<Profile>& automationSetups() const = 0;
    virtual Sorvane* automationEngine() const = 0;
    virtual bool isAutomationPaused() const = 0;
    /// Whether the run sheet shows a tidy or undo that is still going.
    virtual bool isManualRunBusy() const = 0;
    virtual void checkForUpdatesIfDue() = 0;
    /// Reads the setups again (after a run moved things or stamped a setup).
    virtual void reloadSetups() = 0;
    virtual void saveSetup(const Profile& profile) = 0;
    virtual void setLastResult(const QString& text) = 0;
    /// The journal changed: history views reload.
    virtual void historyChanged() = 0;
    virtual void notify(const QString& title, const QString& body,
                        const std::optional<QString>& undoRunID) = 0;
    virtual AutomationPolicy& automationPolicy() = 0;
    virtual void setAutomationNote(const Uuid& id, const QString& note) = 0;
    /// Drops the setup's note if it still reads `note`.
    virtual void clearAutomationNote(const Uuid& id, const QString& note) = 0;
    virtual bool needsAccess(const Uuid& id) const = 0;
    virtual void setNeedsAccess(const Uuid& id, bool needs) = 0;
};

/// A watch of one folder; dropping it stops it.
class Watch {
  public:
    virtual ~Watch() = default;
    /// Why it is not watching, as the setup's note says it; empty while it watches.
    virtual QString problem() const { return {}; }
    /// Tries again to start a watch that could not.
    virtual void retry() {}
};

class Automation : public QObject {
    Q_OBJECT
  public:
    static constexpr double kTickInterval = 60;
    static constexpr double kFirstTick = 31;
    static constexpr double kTickAfterWake = 20;
    static constexpr double kLatency = 2.0;
    static constexpr double kShortestLook = 1.0;
    static constexpr double kShortestLookAgain = 5.0;
    static constexpr std::int64_t kSettleWhenGone = 5;
    /// How far the wall clock must run ahead of the steady clock between ticks to count as
    /// a wake when the system does not say.
    static constexpr double kWakeJump = 90;

    /// Makes a watch of `path` that calls `changed` (on any thread) for each batch of changes.
    using WatchFactory =
        std::function<std::unique_ptr<Watch>(const std::string& path, std::function<void()> changed)>;

    Automation(AutomationHost& host, Clock& clock, WakeSource& wake, DateTime launchedAt,
               QObject* parent = nullptr);
    ~Automation() override;

    /// Watches with something other than the core's folder watcher (tests).
    void setWatchFactory(WatchFactory factory) { m_watchFactory = std::move(factory); }
    /// The core's folder watcher, as watches are made unless a test says otherwise.
    static WatchFactory folderWatches();

    /// Brings the watchers in line, starts the minute tick (first after 31 s) and follows wakes.
    void start();
    /// Brings the watchers in line with the setups and the pause switch: a watcher is
    /// restarted only when its setup's folder changed.
    void refresh();
    /// The update check, then (unless paused) the due sweeps and schedules.
    void tick();
    /// A watcher saw a change in the setup's folder.
    void watchFired(const Uuid& id);
    /// An automatic run of the setup in `after` seconds (1 at least), replacing a pending one.
    void lookAgain(const Uuid& id, double after);
    /// Starts an automatic run of the setup unless paused, without an engine, gone, already
    /// running, or while the run sheet's run is going (it is not queued then).
    void autoTidy(const Uuid& id, RunTrigger trigger);
    /// A run of the setup ended (automatic, or the manual tidies and undos): a change seen
    /// meanwhile is looked at again.
    void runEnded(const Uuid& id);

    AutomationPolicy& policy() { return m_policy; }
    DateTime launchedAt() const { return m_launchedAt; }
    /// The user saw a preview of the setup's folder: whatever is at its path now is the
    /// folder they chose, and automatic runs tidy it again.
    void folderPreviewed(const Uuid& id);
    /// Lets a run that has to wait announce itself again.
    void forgetWaitingNotice(const Uuid& id) { m_notifiedWaiting.erase(id); }

    bool isAutoRunning(const Uuid& id) const { return m_autoRunning.count(id) > 0; }
    bool hasPendingLook(const Uuid& id) const { return m_pendingWatch.count(id) > 0; }
    /// The folder each watcher was made for, by setup (also while it could not start).
    std::map<Uuid, std::string> watchedPaths() const { return m_watcherPaths; }
    /// Waits until no automatic run is going (tests, quitting).
    void waitForRuns() { m_pool.waitForDone(); }
    /// How many ticks ran.
    int ticks() const { return m_ticks; }

    /// "Tidied new items Today at 5:50 PM: …"-style date and time, and the short time alone.
    static QString noteTime(DateTime at);
    static QString shortTime(DateTime at);

  private:
    struct Result;
    void finished(const Uuid& id, const Profile& setup, RunTrigger trigger, const Result& result);
    std::optional<Profile> setup(const Uuid& id) const;
    void scheduleWakeTick();
    std::unique_ptr<Watch> watch(const Uuid& id, const std::string& path);
    /// Tries again the watches that could not start.
    void retryWatches();
    /// Puts the watch's problem in the setup's note, or takes it out once it watches.
    void noteWatch(const Uuid& id);
    /// When the next minute tick comes, on the wall clock.
    DateTime nextTickAt() const;

    AutomationHost& m_host;
    Clock& m_clock;
    WakeSource& m_wake;
    DateTime m_launchedAt;
    AutomationPolicy& m_policy;
    WatchFactory m_watchFactory;
    std::map<Uuid, std::unique_ptr<Watch>> m_watchers;
    std::map<Uuid, std::string> m_watcherPaths;
    std::map<Uuid, std::unique_ptr<Timer>> m_pendingWatch;
    std::set<Uuid> m_notifiedWaiting;
    std::set<Uuid> m_autoRunning;
    std::map<Uuid, QString> m_watchNotes;     // the note each idle watch put up
    std::map<Uuid, RunTrigger> m_retryAtTick; // runs that could not write their journal
    std::map<Uuid, QString> m_refusedNotes;   // the note of a folder that is not the one chosen
    std::optional<double> m_startedAt;        // steady time of `start`
    std::unique_ptr<Timer> m_tickTimer, m_firstTick, m_wakeTick;
    std::optional<std::pair<DateTime, double>> m_lastTick; // wall and steady time of the last tick
    int m_ticks = 0;
    QThreadPool m_pool;
};

} // namespace sorv::app
