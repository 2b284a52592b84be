/*
 * Runs tidies without the user: when a watched folder changes, when a schedule or sweep is due,
 * and after the computer wakes. Watchers and timers lead to autoTidy(), which checks that a run
 * may start, does the work on a small thread pool and queues the result back to finished(). There
 * the outcome becomes notes, notifications, retries and saved setups. AutomationPolicy decides
 * when to run, and the bookkeeping maps are keyed by setup id. Call start() once; call refresh()
 * when setups or the pause state change.
 */
#include "model/Automation.h"

#include "automation/FolderWatcher.h"
#include "automation/Scheduler.h"
#include "facade/Sorvane.h"
#include "model/EngineErrors.h"
#include "model/FolderBookmark.h"
#include "model/StartupCheck.h"
#include "ports/Clock.h"
#include "ports/WakeSource.h"
#include "values/LocalTime.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <utility>

namespace sorv::app {

namespace {

// Adapts a FolderWatcher to the Watch port. It starts in its constructor, so problem() can be
// asked straight after creation, and turns the watcher's reason for failing into a sentence for
// the user.
class CoreWatch : public Watch {
  public:
    CoreWatch(const std::string& path, std::function<void()> changed)
        : m_watcher({path}, Automation::kLatency,
                    [changed = std::move(changed)](const auto&) { changed(); }) {
        m_watcher.start();
    }
    QString problem() const override {
        if (m_watcher.isWatching()) return {};
        switch (m_watcher.problem()) {
        case WatchProblem::none:
            return {};
        case WatchProblem::watchLimit:
            return QStringLiteral("Not watching this folder: the system’s limit on watched folders "
                                  "(fs.inotify.max_user_watches) is used up. Sorvane File tries again every "
                                  "minute; closing programs that watch many folders, or raising the limit, "
                                  "lets it start.");
        case WatchProblem::instanceLimit:
            return QStringLiteral(
                "Not watching this folder: the system’s limit on folder watchers "
                "(fs.inotify.max_user_instances) is used up. Sorvane File tries again every "
                "minute; closing programs that watch folders, or raising the limit, lets "
                "it start.");
        case WatchProblem::relativePath:
            return QStringLiteral("Not watching this folder: its path is not a full path. Choose the folder "
                                  "again.");
        // Shares the general message below, as nothing more exact can be told to the user.
        case WatchProblem::unavailable:
            break;
        }
        return QStringLiteral("Not watching this folder: the system refused to watch it. Sorvane File tries "
                              "again every minute.");
    }
    void retry() override { m_watcher.start(); }

  private:
    FolderWatcher m_watcher;
};

// Formats a moment in the user's locale; kNone as the date style gives the time alone. If ICU has
// no formatter to give, the text is empty.
QString format(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle, DateTime at) {
    std::unique_ptr<icu::DateFormat> formatter(
        dateStyle == icu::DateFormat::kNone ? icu::DateFormat::createTimeInstance(timeStyle)
                                            : icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle));
    if (!formatter) return {};
    // The zone now, not the one the process started in: the app runs for weeks.
    const std::string zone = LocalTime::zoneId();
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970 and unix() gives seconds, so 1.5 becomes 1500.
    formatter->format(at.unix() * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

// The extra second puts the next look past the settle time, when files that were still too new can
// count as settled. A settle of 30 gives 31 seconds, unless kShortestLookAgain is longer.
double lookAgainDelay(std::int64_t settleSeconds) {
    return std::max(double(settleSeconds) + 1, Automation::kShortestLookAgain);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// What one pool run hands back to finished(). The folder check sets movedTo or notChosen and the
// engine is not called; otherwise tidyNow() fills tidied, or its exception fills error. A journal
// failure can show up either way: thrown, with journal set, or inside the outcome of a tidy that
// did take place.
struct Automation::Result {
    std::optional<Sorvane::TidyNowResult> tidied;
    std::optional<std::string> error;
    bool noAccess = false;
    bool journal = false;               // the journal could not record the run
    std::optional<std::string> movedTo; // the setup's folder is there now; nothing was run
    bool notChosen = false;             // something other than the setup's folder is at its path
    QString journalTrouble;             // what is wrong with the journal's disk, when it is plain
};

Automation::WatchFactory Automation::folderWatches() {
    return [](const std::string& path, std::function<void()> changed) {
        return std::make_unique<CoreWatch>(path, std::move(changed));
    };
}

Automation::Automation(AutomationHost& host, Clock& clock, WakeSource& wake, DateTime launchedAt,
                       QObject* parent)
    : QObject(parent), m_host(host), m_clock(clock), m_wake(wake), m_launchedAt(launchedAt),
      m_policy(host.automationPolicy()) {
    m_watchFactory = folderWatches();
    m_pool.setThreadPriority(QThread::LowPriority);
    // At most two setups are tidied at once; further runs wait in the pool's queue.
    m_pool.setMaxThreadCount(2);
}

Automation::~Automation() {
    // No watcher reports and no run hands back once this is gone.
    m_watchers.clear();
    // Pool work uses this object to hand back its result, so destruction blocks until the work is
    // done. Results still queued are dropped by Qt along with the object.
    m_pool.waitForDone();
}

QString Automation::noteTime(DateTime at) {
    return format(icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, at);
}

QString Automation::shortTime(DateTime at) {
    return format(icu::DateFormat::kNone, icu::DateFormat::kShort, at);
}

// Returns a copy, so it stays valid when the host reloads its list.
std::optional<Profile> Automation::setup(const Uuid& id) const {
    for (const Profile& p : m_host.automationSetups())
        if (p.id == id) return p;
    return std::nullopt;
}

// The start time is stored first because nextTickAt() counts from it until a tick has happened.
// The early first tick spares setups that are already due a wait of a full interval.
void Automation::start() {
    m_startedAt = m_clock.steadySeconds();
    refresh();
    m_tickTimer = m_clock.every(kTickInterval, [this] { tick(); });
    // The unique connection keeps a repeated start() from scheduling the wake tick twice for one
    // signal.
    connect(&m_wake, &WakeSource::woke, this, &Automation::scheduleWakeTick, Qt::UniqueConnection);
    m_firstTick = m_clock.after(kFirstTick, [this] {
        tick();
        m_firstTick.reset();
    });
}

void Automation::scheduleWakeTick() {
    // A second wake before the tick only moves it.
    m_wakeTick = m_clock.after(kTickAfterWake, [this] {
        tick();
        m_wakeTick.reset();
    });
}

std::unique_ptr<Watch> Automation::watch(const Uuid& id, const std::string& path) {
    // Called on the watcher's thread: only a queued call crosses over. The watcher is
    // stopped before this object goes, so the call never outlives it.
    return m_watchFactory(path, [this, id] {
        QMetaObject::invokeMethod(
            this, [this, id] { watchFired(id); }, Qt::QueuedConnection);
    });
}

// Brings the watchers in line with the setups that want watching; while paused none do, so all are
// stopped. Unneeded watchers go first, then stalled ones are retried, and new ones are made last.
// Calling it again with nothing changed starts nothing new.
void Automation::refresh() {
    std::vector<const Profile*> wanted;
    if (!m_host.isAutomationPaused())
        for (const Profile& p : m_host.automationSetups())
            if (p.automation.watch) wanted.push_back(&p);

    bool stopped = false;
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        // A setup whose folder changed fails this test although its id is still wanted: the old
        // watcher is erased here and the loop below makes one for the new path.
        const auto keep = std::find_if(wanted.begin(), wanted.end(), [&](const Profile* p) {
            return p->id == it->first && m_watcherPaths[it->first] == p->sourceURL();
        });
        if (keep != wanted.end()) {
            ++it;
            continue;
        }
        // Copied because erasing the watcher destroys the key that the iterator points to.
        const Uuid id = it->first;
        m_watcherPaths.erase(id);
        it = m_watchers.erase(it);
        stopped = true;
        if (auto note = m_watchNotes.find(id); note != m_watchNotes.end()) {
            m_host.clearAutomationNote(id, note->second);
            m_watchNotes.erase(note);
        }
    }
    // The watches just stopped gave theirs back: one that could not start may now.
    if (stopped) retryWatches();
    for (const Profile* p : wanted) {
        if (m_watchers.count(p->id)) continue;
        m_watchers[p->id] = watch(p->id, p->sourceURL());
        m_watcherPaths[p->id] = p->sourceURL();
        noteWatch(p->id);
    }
}

// Keeps the setup's note in step with its watcher. m_watchNotes remembers the text last set, so an
// unchanged problem is not announced again, and clearing names that exact text, which lets the
// host tell it from a later note about something else.
void Automation::noteWatch(const Uuid& id) {
    const QString problem = m_watchers.at(id)->problem();
    const auto noted = m_watchNotes.find(id);
    if (!problem.isEmpty()) {
        if (noted != m_watchNotes.end() && noted->second == problem) return;
        m_watchNotes[id] = problem;
        m_host.setAutomationNote(id, problem);
    } else if (noted != m_watchNotes.end()) {
        m_host.clearAutomationNote(id, noted->second);
        m_watchNotes.erase(noted);
    }
}

// Ids are collected first because noteWatch() and watchFired() call into the host and the policy,
// which should not happen while this loop walks m_watchers.
void Automation::retryWatches() {
    std::vector<Uuid> started;
    for (auto& [id, watch] : m_watchers) {
        if (watch->problem().isEmpty()) continue;
        watch->retry();
        if (watch->problem().isEmpty()) started.push_back(id);
    }
    for (const Uuid& id : started) {
        noteWatch(id);
        // What arrived while nothing watched was never reported.
        watchFired(id);
    }
    // A retry can fail for a different reason than before, so the note is refreshed for those
    // still not watching.
    for (auto& [id, watch] : m_watchers)
        if (!watch->problem().isEmpty()) noteWatch(id);
}

// Estimates the next tick for the “Trying again at” text. Time passed is measured on the steady
// clock, so setting the system clock does not distort it: 20 seconds after a tick, the answer is
// now plus kTickInterval less 20. An overdue tick gives now, not a past time.
DateTime Automation::nextTickAt() const {
    const double steady = m_clock.steadySeconds();
    double left = kTickInterval;
    if (m_lastTick)
        left = kTickInterval - (steady - m_lastTick->second);
    else if (m_startedAt)
        left = kFirstTick - (steady - *m_startedAt);
    return m_clock.now().adding(std::max(left, 0.0));
}

void Automation::tick() {
    const DateTime now = m_clock.now();
    const double steady = m_clock.steadySeconds();
    // Without a wake source, sleep is inferred from the two clocks drifting apart, as the steady
    // clock is expected to stand still during suspend. If the wall clock moved 600 seconds and the
    // steady one 60, the difference of 540 is compared with kWakeJump. This must come before
    // m_lastTick is overwritten.
    if (!m_wake.isAvailable() && m_lastTick &&
        now.since(m_lastTick->first) - (steady - m_lastTick->second) > kWakeJump)
        scheduleWakeTick();
    m_lastTick = {now, steady};
    ++m_ticks;

    m_host.checkForUpdatesIfDue();
    // Pausing stops the tidying below, but update checks and the tick record above carry on.
    if (m_host.isAutomationPaused()) return;

    retryWatches();
    // The map is emptied before the runs start, so an entry lasts for one tick. A run that meets
    // the journal error again puts itself back in finished().
    const auto retrying = std::exchange(m_retryAtTick, {});
    for (const auto& [id, trigger] : retrying)
        autoTidy(id, trigger);

    // Copies: a run started here may reload the list before the loop is done.
    const std::vector<Profile> swept = m_host.automationSetups();
    // If a setup is due by both sweep and schedule in this tick, the run started first is in
    // m_autoRunning and the second request returns without effect.
    for (const Profile& p : swept)
        if (m_policy.sweepDue(p, now, m_launchedAt)) autoTidy(p.id, RunTrigger::watch);

    // The zone is read on each tick, so schedules follow a change of time zone. A zone the
    // scheduler can't use falls back to UTC.
    auto calendar = Scheduler::calendar(LocalTime::zoneId());
    if (!calendar) calendar = Scheduler::calendar("UTC");
    const std::vector<Profile> scheduled = m_host.automationSetups();
    for (const Profile& p : scheduled)
        if (m_policy.scheduleDue(p, now, m_launchedAt, *calendar)) autoTidy(p.id, RunTrigger::schedule);
}

void Automation::watchFired(const Uuid& id) {
    const auto p = setup(id);
    const std::int64_t settle = p ? p->automation.settleSeconds : kSettleWhenGone;
    const auto action = m_policy.folderChanged(id, settle);
    if (action.kind == AutomationPolicy::WatchAction::Kind::tidy) lookAgain(id, action.after);
}

// Holds one pending look per setup. Storing a new timer replaces the earlier one, so a burst of
// changes ends in one tidy after the last of them. Delays below kShortestLook are raised to it.
void Automation::lookAgain(const Uuid& id, double after) {
    m_pendingWatch[id] = m_clock.after(std::max(after, kShortestLook), [this, id] {
        m_pendingWatch.erase(id); // timers may be dropped from inside their own call
        autoTidy(id, RunTrigger::watch);
    });
}

// Starts one automatic run, or returns silently if paused, without an engine or setup, or while
// this setup or a manual run is busy. The guards come before any bookkeeping: once the id is in
// m_autoRunning and the policy has been told, finished() must follow to undo both.
void Automation::autoTidy(const Uuid& id, RunTrigger trigger) {
    if (m_host.isAutomationPaused()) return;
    Sorvane* engine = m_host.automationEngine();
    if (!engine) return;
    const auto p = setup(id);
    if (!p) return;
    if (m_autoRunning.count(id)) return;
    if (m_host.isManualRunBusy()) return;

    m_autoRunning.insert(id);
    m_policy.runStarted(id);
    // The run works on its own copy, so edits made meanwhile do not reach the pool thread.
    const Profile captured = *p;
    m_pool.start([this, engine, captured, trigger] {
        Result result;
        // No preview is shown before an automatic run: it may tidy only the folder the
        // user chose, not whatever now goes by its name.
        const auto located = captured.sourceBookmark
                                 ? bookmark::locate(*captured.sourceBookmark, captured.sourceURL())
                                 : bookmark::Located{};
        try {
            if (located.kind == bookmark::Located::Kind::moved)
                result.movedTo = located.path;
            else if (located.kind == bookmark::Located::Kind::other)
                result.notChosen = true;
            else
                result.tidied = engine->tidyNow(captured, trigger);
        } catch (const SorvError& e) {
            result.error = e.errorDescription();
            result.noAccess = e.code() == SorvError::Code::noAccess;
            result.journal = e.code() == SorvError::Code::journalUnavailable;
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        // The disk is examined here on the pool thread, so a slow one does not hold up the
        // interface. Both forms of journal failure are covered, thrown and recorded in the
        // outcome.
        if (result.journal ||
            (result.tidied && result.tidied->outcome && result.tidied->outcome->journalError))
            result.journalTrouble = startup::journalTrouble(engine->store().folder());
        // finished() is queued to this object's thread, which is why the maps and sets it changes
        // need no lock.
        QMetaObject::invokeMethod(
            this,
            [this, captured, trigger, result = std::move(result)] {
                finished(captured.id, captured, trigger, result);
            },
            Qt::QueuedConnection);
    });
}

// Settles one run. The cases are tested in order and return early: folder moved, folder replaced,
// journal failure, other error. What remains is a completed call with tidied set, so the code
// after them reads it without a check.
void Automation::finished(const Uuid& id, const Profile& captured, RunTrigger trigger, const Result& result) {
    // The id is released before anything else, since the branches below may schedule another look,
    // which autoTidy() would refuse while the id is still listed.
    m_autoRunning.erase(id);
    runEnded(id);
    const DateTime now = m_clock.now();
    const QString name = qt(captured.name);

    if (result.movedTo) {
        // Reloading follows the bookmark to the folder's new place, and the watch with it.
        m_host.reloadSetups();
        const auto current = setup(id);
        // The look is repeated only if the reloaded setup really points to the new place;
        // otherwise it would find the folder moved again, round after round.
        if (current && current->sourceURL() == *result.movedTo) {
            lookAgain(id, kShortestLook);
            return;
        }
        m_host.setAutomationNote(
            id, QStringLiteral(
                    "Automatic tidy failed: the folder moved to “%1”, and this setup couldn’t follow it.")
                    .arg(qt(*result.movedTo)));
        return;
    }
    if (result.notChosen) {
        const QString note = QStringLiteral("“%1” is no longer the folder you chose, so it isn’t tidied "
                                            "automatically. Open the preview to check it; tidying goes on "
                                            "from there.")
                                 .arg(qt(captured.sourceURL()));
        // Remembered so that folderPreviewed() can clear exactly this note once the user has seen
        // the folder.
        m_refusedNotes[id] = note;
        m_host.setAutomationNote(id, note);
        return;
    }
    // A thrown journal error carries its text in error; otherwise the outcome's own journalError
    // is used, if there is an outcome.
    const std::optional<std::string> journalError = result.journal ? result.error
                                                    : result.tidied && result.tidied->outcome
                                                        ? result.tidied->outcome->journalError
                                                        : std::nullopt;
    if (journalError) {
        // Not a back-off: the journal takes writes again as soon as the disk has room, and
        // the minute tick is soon enough to find out.
        m_retryAtTick[id] = trigger;
        QString what = qt(*journalError).trimmed();
        // Ends the message with a full stop so the next sentence can follow: “disk full” becomes
        // “disk full.” and an existing stop is not doubled.
        if (!what.endsWith(QLatin1Char('.'))) what += QLatin1Char('.');
        if (!result.journalTrouble.isEmpty()) what += QLatin1Char(' ') + result.journalTrouble;
        m_host.setAutomationNote(id, QStringLiteral("Automatic tidy failed: ") + what +
                                         QStringLiteral(" Trying again at %1.").arg(shortTime(nextTickAt())));
        // With tidied set, the engine did its work and just the record failed, so the setups are
        // read again.
        if (result.tidied) m_host.reloadSetups();
        m_host.historyChanged();
        return;
    }

    if (result.error) {
        // The failure must be reported before retryAt() is asked, as the time shown has to include
        // this failure.
        m_policy.failed(id, now);
        const auto retry = m_policy.retryAt(id);
        const QString retryPart =
            retry ? QStringLiteral(" Trying again at %1.").arg(shortTime(*retry)) : QString();
        m_host.setAutomationNote(id,
                                 QStringLiteral("Automatic tidy failed: ") + qt(*result.error) + retryPart);
        if (result.noAccess) {
            // The user is notified when access is first lost, not on each retry. That works
            // because the flag is set after this test; a later success clears it.
            if (!m_host.needsAccess(id))
                m_host.notify(QStringLiteral("Sorvane File can’t open ") + name,
                              QStringLiteral("Check its permissions."), std::nullopt);
            m_host.setNeedsAccess(id, true);
        }
        m_host.historyChanged();
        return;
    }

    m_policy.succeeded(id);
    m_host.setNeedsAccess(id, false);
    const Plan& plan = result.tidied->plan;
    const auto& outcome = result.tidied->outcome;
    // Items to tidy but no outcome means the plan was held back for the user.
    if (!outcome && plan.includedCount() > 0) {
        const QString reason =
            qt(AutomationPolicy::waitingReason(plan, captured).value_or("it needs a look"));
        m_host.setAutomationNote(
            id, QStringLiteral("Waiting for you: %1. Open the preview to check and tidy.").arg(reason));
        // insert() reports true for a new id alone, so repeated runs that keep waiting notify
        // once. A run that does tidy removes the id below, and the next wait notifies again.
        if (m_notifiedWaiting.insert(id).second)
            m_host.notify(name + QStringLiteral(" needs a look"),
                          QStringLiteral("Automatic tidying paused because %1. Open Sorvane File to preview.")
                              .arg(reason),
                          std::nullopt);
    }
    if (outcome) {
        m_notifiedWaiting.erase(id);
        const RunRecord& r = outcome->run;
        // A run that touched nothing leaves the last note and result alone and sends no
        // notification.
        if (r.touched() >= 1) {
            const QString summary = qt(r.summary());
            m_host.setLastResult(summary);
            const QString what = trigger == RunTrigger::schedule ? QStringLiteral("Scheduled tidy")
                                                                 : QStringLiteral("Tidied new items");
            m_host.setAutomationNote(id, what + " " + noteTime(now) + ": " + summary);
            m_host.notify(QStringLiteral("Tidied ") + name, summary, qt(r.id));
        }
    }

    // Files still being written were left out of this plan and may cause no further change event,
    // so a watch run books its own second look.
    if (plan.stillArriving > 0 && trigger == RunTrigger::watch) {
        lookAgain(id, lookAgainDelay(captured.automation.settleSeconds));
        m_host.reloadSetups();
    } else if (trigger == RunTrigger::schedule) {
        // The setup is fetched afresh instead of saving the captured copy, which would overwrite
        // edits made during the run. If it was deleted meanwhile, nothing is saved and the list is
        // reloaded.
        if (auto current = setup(id)) {
            current->lastRun = now;
            m_host.saveSetup(*current);
        } else {
            m_host.reloadSetups();
        }
    } else {
        m_host.reloadSetups();
    }
    m_host.historyChanged();
}

// Accepts the folder now at the setup's path once its preview has been shown, which lifts the
// refusal made in finished(). It acts only where the bookmark finds a different folder there; a
// moved folder is left to the automatic run to follow.
void Automation::folderPreviewed(const Uuid& id) {
    auto p = setup(id);
    if (!p || !p->sourceBookmark) return;
    if (bookmark::locate(*p->sourceBookmark, p->sourceURL()).kind != bookmark::Located::Kind::other) return;
    auto renewed = bookmark::make(p->sourceURL());
    // If no new bookmark can be made, the old one stays and automatic runs go on refusing.
    if (!renewed) return;
    p->sourceBookmark = std::move(renewed);
    if (auto note = m_refusedNotes.find(id); note != m_refusedNotes.end()) {
        m_host.clearAutomationNote(id, note->second);
        m_refusedNotes.erase(note);
    }
    m_host.saveSetup(*p);
}

// Closes what m_policy.runStarted() opened, for automatic runs and for the app model's own tidies
// and undos. When the policy answers true, the folder gets another look after its settle time,
// provided it is still watched and automation is not paused.
void Automation::runEnded(const Uuid& id) {
    if (!m_policy.runFinished(id)) return;
    const auto p = setup(id);
    if (!p) return;
    if (p->automation.watch && !m_host.isAutomationPaused())
        lookAgain(id, lookAgainDelay(p->automation.settleSeconds));
}

} // namespace sorv::app
