// Automatic tidying in the running model, with a fake clock and fake timers, stand-in
// watches the test fires by hand (and one real watch), real folders and a real journal.

#ifndef Q_MOC_RUN // moc cannot read the C++20 standard headers these bring in
#include "model/Automation.h"
#include "facade/Sorvane.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/BuiltInRules.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeClock.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeNotifications.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWakeSource.h"
#include "ports/fakes/FakeWorkspace.h"
#include "values/Json.h"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

namespace {

struct StandInWatch : Watch {
    std::function<void()> changed;
};

struct World {
    // 2026-03-28 12:00 UTC: a Saturday, the day before Berlin's clocks go forward.
    FakeClock clock{DateTime::fromUnix(1774699200)};
    QTemporaryDir root;
    FakeWorkspace workspace;
    FakeAppIdentity identity;
    FakeNotifications notes;
    FakeWakeSource wake;
    FakeTaskRunner tasks; // the window's previews, tidies and undos wait for the test
    FakeTimers timers;
    FakeDialogs dialogs;
    FakeLoginItem loginItem;
    FakeFileManager fileManager;
    AppServices services{{workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager},
                         {&notes, nullptr, &wake}};
    std::unique_ptr<AppModel> model;
    std::map<std::string, std::function<void()>> watches; // by folder

    World() {
        identity.installed = true;
        model = std::make_unique<AppModel>(services, root.filePath("data"));
        model->automation().setWatchFactory([this](const std::string& path, std::function<void()> changed) {
            watches[path] = changed;
            auto watch = std::make_unique<StandInWatch>();
            watch->changed = changed;
            return watch;
        });
    }
    ~World() { model->automation().waitForRuns(); }

    QString folder(const QString& name) {
        QDir(root.path()).mkpath(name);
        return root.filePath(name);
    }
    static void drop(const QString& folder, const QString& name) {
        QFile f(folder + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    Profile add(const QString& name, std::function<void(Profile&)> edit) {
        Profile p = BuiltInRules::recommendedProfile(folder(name).toStdString());
        p.name = name.toStdString();
        // Items made a moment ago by the test count as neither recent nor still arriving.
        p.options.leaveRecentDays = 0;
        p.automation.settleSeconds = 0;
        edit(p);
        model->save(p);
        return p;
    }
    /// Lets a started run finish and hand its result back.
    void settle() {
        model->automation().waitForRuns();
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }
    void report(const Profile& p) {
        watches.at(p.sourcePath)();
        QCoreApplication::processEvents(); // the report crosses over to the main thread
    }
    QString note(const Profile& p) {
        return model->automationNotes().value(QString::fromStdString(p.id.text())).toString();
    }
    bool running(const Profile& p) { return model->automation().isAutoRunning(p.id); }
};

QStringList names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class AutomationTest : public QObject {
    Q_OBJECT
  private slots:
    void aBurstOfChangesGivesOneRunThenAQuietSpell() {
        World w;
        const Profile p = w.add("Downloads", [](Profile& p) { p.automation.watch = true; });
        QCOMPARE(w.watches.size(), size_t(1));
        for (int i = 0; i < 5; ++i) {
            World::drop(QString::fromStdString(p.sourcePath), QString("photo%1.jpg").arg(i));
            w.report(p);
            w.clock.advance(0.5);
        }
        w.clock.advance(1.4); // 1.9 s after the last report (0 settle seconds: 2 s): nothing yet
        QVERIFY(!w.running(p));
        QVERIFY(w.model->automation().hasPendingLook(p.id));
        w.clock.advance(0.2);
        QVERIFY(w.running(p));
        w.settle();
        QVERIFY(!names(QString::fromStdString(p.sourcePath)).contains("photo0.jpg"));
        QVERIFY2(w.note(p).startsWith("Tidied new items "), qPrintable(w.note(p)));
        QVERIFY(w.note(p).endsWith(": " + w.model->lastResult()));
        QCOMPARE(w.model->lastResult(), QString("Sorted 5 items in Downloads."));
        QCOMPARE(w.notes.posted.size(), 1);
        QCOMPARE(w.notes.posted.at(0).title, QString("Tidied Downloads"));
        QVERIFY(w.notes.posted.at(0).undoRunID.has_value());
        QCOMPARE(w.model->historyVersion(), 1);

        // The run's own moves are reported within the quiet spell and ignored; a change
        // after it is looked at.
        w.clock.advance(3);
        w.report(p);
        QVERIFY(!w.model->automation().hasPendingLook(p.id));
        w.clock.advance(2);
        w.report(p);
        QVERIFY(w.model->automation().hasPendingLook(p.id));
    }

    void aChangeDuringAManualTidyWaitsForItThenIsLookedAt() {
        World w;
        const Profile p = w.add("Downloads", [](Profile& p) { p.automation.watch = true; });
        const QString folder = QString::fromStdString(p.sourcePath);
        World::drop(folder, "photo0.jpg");
        auto plan = std::make_shared<const Plan>(w.model->engine()->preview(p, RunTrigger::manual));
        w.model->execute(plan, "Tidy “Downloads”", RunTrigger::manual);
        QVERIFY(w.model->runInProgress());

        World::drop(folder, "photo1.jpg");
        w.report(p);
        w.clock.advance(30);
        QVERIFY(!w.running(p)); // no automatic run beside the window's
        w.model->automation().autoTidy(p.id, RunTrigger::watch);
        QVERIFY(!w.running(p)); // nor queued behind it
        QVERIFY(names(folder).contains("photo1.jpg"));

        w.tasks.runAll(); // the manual tidy (and the week's summary)
        QVERIFY(!w.model->runInProgress());
        QVERIFY(!names(folder).contains("photo0.jpg"));
        QVERIFY(names(folder).contains("photo1.jpg"));
        w.clock.advance(6); // the change seen meanwhile is looked at
        QVERIFY(w.running(p));
        w.settle();
        QVERIFY(!names(folder).contains("photo1.jpg"));
        QCOMPARE(w.notes.posted.size(), 1);
    }

    void failuresBackOffAndAreNotedWithTheirRetry() {
        World w;
        const Profile p = w.add("Gone", [](Profile& p) { p.automation.watch = true; });
        QVERIFY(QDir(QString::fromStdString(p.sourcePath)).removeRecursively());
        w.report(p);
        w.clock.advance(6);
        w.settle();
        const auto first = w.model->automation().policy().retryAt(p.id);
        QVERIFY(first);
        QCOMPARE(first->since(w.clock.now()), 120.0);
        QVERIFY2(w.note(p).startsWith("Automatic tidy failed: "), qPrintable(w.note(p)));
        QVERIFY(w.note(p).endsWith(" Trying again at " + app::Automation::shortTime(*first) + "."));
        QVERIFY(w.notes.posted.isEmpty()); // nothing but a missing folder: no notification
        // A change during the back-off waits for its end.
        w.clock.advance(30);
        w.report(p);
        w.clock.advance(89);
        QVERIFY(!w.running(p));
        w.clock.advance(1);
        QVERIFY(w.running(p));
        w.settle();
        QCOMPARE(w.model->automation().policy().retryAt(p.id)->since(w.clock.now()), 240.0);
        QCOMPARE(w.model->historyVersion(), 2);
    }

    void aRunOverTheLimitWaitsAndSaysSoOnce() {
        World w;
        const Profile p = w.add("Desk", [](Profile& p) {
            p.automation.schedule.kind = ScheduleKind::hourly;
            p.automation.schedule.minute = 30;
            p.automation.maxItemsWithoutPreview = 2;
        });
        for (const char* n : {"a.pdf", "b.pdf", "c.pdf"})
            World::drop(QString::fromStdString(p.sourcePath), n);
        w.model->startAutomation();
        w.clock.advance(31); // the first tick: 12:00 is past the 11:30 moment
        w.settle();
        QCOMPARE(w.note(p), QString("Waiting for you: 3 items would be more than your limit of 2. Open the "
                                    "preview to check and tidy."));
        QCOMPARE(w.notes.posted.size(), 1);
        QCOMPARE(w.notes.posted.at(0).title, QString("Desk needs a look"));
        QCOMPARE(w.notes.posted.at(0).body, QString("Automatic tidying paused because 3 items would be more "
                                                    "than your limit of 2. Open Sorvane File "
                                                    "to preview."));
        QVERIFY(w.model->profile(QString::fromStdString(p.id.text()))->lastRun); // stamped
        w.clock.advance(3600); // the next moment: waits again, says nothing new
        w.settle();
        QCOMPARE(w.notes.posted.size(), 1);
        QCOMPARE(names(QString::fromStdString(p.sourcePath)).size(), 3);
        // Turning automation on again lets it announce itself once more.
        w.model->automation().forgetWaitingNotice(p.id);
        w.clock.advance(3600);
        w.settle();
        QCOMPARE(w.notes.posted.size(), 2);
    }

    void pausedNothingStartsAndALookPendingFiresEmpty() {
        World w;
        const Profile p = w.add("Downloads", [](Profile& p) { p.automation.watch = true; });
        World::drop(QString::fromStdString(p.sourcePath), "a.zip");
        w.report(p);
        w.model->setAutomationPaused(true);
        QVERIFY(w.model->automation().watchedPaths().empty()); // watchers stop at once
        w.clock.advance(10);
        QVERIFY(!w.running(p));
        QVERIFY(names(QString::fromStdString(p.sourcePath)).contains("a.zip"));
        // A restart keeps the choice; un-pausing watches again.
        QCOMPARE(w.model->engine()->store().setting<bool>("automationPaused"), std::optional<bool>(true));
        w.model->setAutomationPaused(false);
        QCOMPARE(w.model->automation().watchedPaths().size(), size_t(1));
    }

    void watchersRestartOnlyWhenTheirFolderChanges() {
        World w;
        Profile p = w.add("Downloads", [](Profile& p) { p.automation.watch = true; });
        auto first = w.watches.at(p.sourcePath);
        int made = int(w.watches.size());
        p.name = "Renamed";
        w.model->save(p);
        w.model->refreshAutomation();
        QCOMPARE(int(w.watches.size()), made);
        p.sourcePath = w.folder("Elsewhere").toStdString();
        w.model->save(p);
        QCOMPARE(w.model->automation().watchedPaths().at(p.id), p.sourcePath);
    }

    void aScheduleInTheGapOfADaylightSavingChangeRunsAtTheNextValidTime() {
        // The zone is read at each tick: the long-running app follows the user's zone.
        const QByteArray oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        World w;
        const Profile p = w.add("Downloads", [](Profile& p) {
            p.automation.schedule.kind = ScheduleKind::daily;
            p.automation.schedule.hour = 2;
            p.automation.schedule.minute = 30;
            p.automation.scheduleSince = DateTime::fromUnix(1774699200); // now
        });
        World::drop(QString::fromStdString(p.sourcePath), "a.pdf");
        w.model->startAutomation();
        // Sunday 2026-03-29 01:59 CET is 00:59 UTC; then 03:00 CEST is 01:00 UTC.
        const DateTime gap = DateTime::fromUnix(1774746000); // 01:00 UTC
        w.clock.advance(gap.since(w.clock.now()) - 61);
        w.settle();
        QVERIFY(!w.model->profile(QString::fromStdString(p.id.text()))->lastRun);
        w.clock.advance(61);
        w.settle();
        const auto ran = w.model->profile(QString::fromStdString(p.id.text()))->lastRun;
        QVERIFY(ran);
        QVERIFY(ran->since(gap) >= 0 && ran->since(gap) < 60);
        QVERIFY(w.note(p).startsWith("Scheduled tidy "));
        qputenv("TZ", oldTz);
    }

    void aWakeBringsATick() {
        World w;
        w.model->startAutomation();
        w.clock.advance(31);
        QCOMPARE(w.model->automation().ticks(), 1);
        w.wake.wake();
        w.clock.advance(20);
        QCOMPARE(w.model->automation().ticks(), 2);
        // Without a wake source a jump of the wall clock between two ticks counts: the
        // minute tick, then one 20 s later.
        w.wake.available = false;
        const int before = w.model->automation().ticks();
        w.clock.advance(60);
        QCOMPARE(w.model->automation().ticks(), before + 1);
        w.clock.sleep(7200);
        w.clock.advance(60);
        QCOMPARE(w.model->automation().ticks(), before + 3);
    }

    void aFileDroppedIntoAWatchedFolderIsTidied() {
        // The real watcher and the real clock.
        QTemporaryDir root;
        FakeWorkspace workspace;
        FakeAppIdentity identity;
        identity.installed = true;
        FakeNotifications notes;
        AppServices services{workspace, identity, {&notes, nullptr, nullptr}};
        AppModel model(services, root.filePath("data"));
        QDir(root.path()).mkpath("Downloads");
        Profile p = BuiltInRules::recommendedProfile(root.filePath("Downloads").toStdString());
        p.name = "Downloads";
        p.automation.watch = true;
        p.automation.settleSeconds = 1;
        p.options.leaveRecentDays = 0;
        model.save(p);
        model.startAutomation();
        QTest::qWait(300);
        World::drop(root.filePath("Downloads"), "song.mp3");
        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(!names(root.filePath("Downloads")).contains("song.mp3"), 15000);
        // 1 settle second + 1: the run starts about 2 s after the watcher's report.
        QVERIFY2(timer.elapsed() >= 1800, qPrintable(QString::number(timer.elapsed())));
        QTRY_VERIFY(model.automationNotes()
                        .value(QString::fromStdString(p.id.text()))
                        .toString()
                        .startsWith("Tidied new items "));
        QCOMPARE(notes.posted.size(), 1);
        model.automation().waitForRuns();
    }
};

QTEST_MAIN(AutomationTest)
#include "AutomationTest.moc"
