// Automatic tidying in the running model, with a fake clock and fake timers, stand-in
// watches the test fires by hand (and one real watch), real folders and a real journal.

#ifndef Q_MOC_RUN // moc cannot read the C++20 standard headers these bring in
#include "model/Automation.h"
#include "facade/Sorvane.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/BuiltInRules.h"
#include "model/FolderBookmark.h"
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

#include "../support/UserNamespace.h"

#include <sys/inotify.h>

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

    /// On a fresh data folder, or on `data`.
    explicit World(const QString& data = {}) {
        identity.installed = true;
        model = std::make_unique<AppModel>(services, data.isEmpty() ? root.filePath("data") : data);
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

QStringList names(const Profile& p) {
    return names(QString::fromStdString(p.sourcePath));
}

void watches(Profile& p) {
    p.automation.watch = true;
    p.sourceBookmark = bookmark::make(p.sourcePath);
}

// Fills the disk holding `folder` to the last byte; gives the filler to remove.
QString fillDisk(const QString& folder) {
    const QString filler = folder + "/filler";
    QFile f(filler);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return {};
    const QByteArray block(64 * 1024, 'x');
    while (f.write(block) > 0) {
    }
    for (const QByteArray small(512, 'x'); f.write(small) > 0;) {
    }
    f.close();
    return filler;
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

    void aWatchThatCouldNotStartIsTriedAgainAndSaysWhy() {
        // One inotify instance for this user, and another program holds it.
        auto result = sorv::test::inOwnUserNamespace(1000, 1, [&]() -> std::string {
            World w;
            w.model->automation().setWatchFactory(app::Automation::folderWatches());
            const int other = ::inotify_init1(IN_CLOEXEC);
            CHECK_OR_SAY(other >= 0);
            const Profile a = w.add("A", watches);
            CHECK_OR_SAY(w.note(a).startsWith("Not watching this folder: "));
            CHECK_OR_SAY(w.note(a).contains("max_user_instances"));
            w.model->startAutomation();
            World::drop(QString::fromStdString(a.sourcePath), "late.pdf"); // unseen: nothing watches
            ::close(other);
            w.clock.advance(31); // the first tick starts it, and looks at what came meanwhile
            CHECK_OR_SAY(w.note(a).isEmpty());
            CHECK_OR_SAY(w.model->automation().hasPendingLook(a.id));
            w.clock.advance(2);
            w.settle();
            CHECK_OR_SAY(!names(a).contains("late.pdf"));

            // A second watch finds no instance left until the first one stops.
            const Profile b = w.add("B", watches);
            CHECK_OR_SAY(w.note(b).contains("max_user_instances"));
            Profile off = *w.model->profile(a.id);
            off.automation.watch = false;
            w.model->save(off);
            CHECK_OR_SAY(w.note(b).isEmpty());
            return {};
        });
        if (!result) QSKIP("no user namespace to lower the limits in");
        QCOMPARE(QString::fromStdString(*result), QString());
    }

    void aRunThatCouldNotWriteItsJournalSaysSoAndTriesAgainAtTheNextTick() {
        // The data folder on a small disk of its own, which then fills up.
        auto result = sorv::test::inOwnUserNamespace(
            1000, 128,
            [&]() -> std::string {
                QTemporaryDir disk;
                CHECK_OR_SAY(::mount("tmpfs", disk.path().toLocal8Bit(), "tmpfs", 0, "size=4m") == 0);
                {
                    World w(disk.filePath("data"));
                    const Profile p = w.add("Downloads", watches);
                    w.model->startAutomation();
                    const QString filler = fillDisk(disk.path());
                    CHECK_OR_SAY(!filler.isEmpty());
                    World::drop(QString::fromStdString(p.sourcePath), "a.pdf");
                    w.report(p);
                    w.clock.advance(2);
                    w.settle();
                    CHECK_OR_SAY(names(p).contains("a.pdf")); // nothing moves unjournaled
                    CHECK_OR_SAY(w.note(p).startsWith("Automatic tidy failed: "));
                    CHECK_OR_SAY(w.note(p).contains("is full."));
                    CHECK_OR_SAY(w.note(p).endsWith(
                        " Trying again at " + app::Automation::shortTime(w.clock.now().adding(29)) + "."));
                    CHECK_OR_SAY(!w.model->automation().policy().retryAt(p.id)); // no back-off
                    QFile::remove(filler);
                    w.clock.advance(29); // the first tick
                    w.settle();
                    CHECK_OR_SAY(!names(p).contains("a.pdf"));
                    CHECK_OR_SAY(w.note(p).startsWith("Tidied new items "));
                }
                ::umount(disk.path().toLocal8Bit());
                return {};
            },
            sorv::test::Isolate::withMounts);
        if (!result) QSKIP("no user and mount namespace to mount in");
        QCOMPARE(QString::fromStdString(*result), QString());
    }

    void aWatchedFolderRenamedWhileRunningIsFollowed() {
        World w;
        const Profile p = w.add("Inbox", watches);
        const QString moved = w.root.filePath("Inbox (old)");
        QVERIFY(QDir().rename(QString::fromStdString(p.sourcePath), moved));
        World::drop(moved, "a.pdf");
        w.report(p); // the watch of the path reports the rename
        w.clock.advance(2);
        w.settle();
        QCOMPARE(w.model->profile(p.id)->sourcePath, moved.toStdString());
        QCOMPARE(w.model->automation().watchedPaths().at(p.id), moved.toStdString());
        QVERIFY2(!w.note(p).startsWith("Automatic tidy failed"), qPrintable(w.note(p)));
        w.clock.advance(1); // looked at again where it is now
        w.settle();
        QVERIFY(!names(moved).contains("a.pdf"));
    }

    void aFolderSwappedForAnotherIsLeftAloneUntilPreviewed() {
        World w;
        const Profile p = w.add("Inbox", watches);
        const QString inbox = QString::fromStdString(p.sourcePath);
        const QString elsewhere = w.folder("Elsewhere");
        World::drop(elsewhere, "theirs.pdf");
        w.folder("Away");
        QVERIFY(QDir().rename(inbox, w.root.filePath("Away/Inbox"))); // out of reach of the bookmark
        const auto refused = [&](const char* why) {
            w.clock.advance(5);
            w.report(p);
            w.clock.advance(2);
            w.settle();
            QVERIFY2(w.note(p).contains("is no longer the folder you chose"), why);
        };
        // A link to a folder the user never chose, then a new folder of the same name.
        QVERIFY(QFile::link(elsewhere, inbox));
        refused("a link");
        QVERIFY(names(elsewhere).contains("theirs.pdf"));
        QVERIFY(QFile::remove(inbox));
        w.folder("Inbox");
        World::drop(inbox, "new.pdf");
        refused("a new folder");
        QVERIFY(names(inbox).contains("new.pdf"));
        QVERIFY(!w.model->automation().policy().retryAt(p.id)); // not a failure: nothing to retry

        // The user looks at it in a preview: from then on it is the folder tidied.
        w.model->startPreviewOf(QString::fromStdString(p.id.text()));
        w.tasks.runAll();
        QVERIFY(w.note(p).isEmpty());
        w.model->setPreview(nullptr);
        w.clock.advance(5);
        w.report(p);
        w.clock.advance(2);
        w.settle();
        QVERIFY(!names(inbox).contains("new.pdf"));
    }

    void theWallClockSetBackOrAheadNeitherSilencesChangesNorEndsABackOff() {
        World w;
        const Profile p = w.add("Downloads", watches);
        World::drop(QString::fromStdString(p.sourcePath), "a.pdf");
        w.report(p);
        w.clock.advance(2);
        w.settle();
        QVERIFY(!names(p).contains("a.pdf"));
        w.clock.set(w.clock.now().adding(-3600)); // an hour back, just after the run
        w.clock.advance(5);
        w.report(p);
        QVERIFY2(w.model->automation().hasPendingLook(p.id),
                 "the quiet spell is over after 4 s all the same");

        QVERIFY(QDir(QString::fromStdString(p.sourcePath)).removeRecursively());
        w.clock.advance(2);
        w.settle();
        QVERIFY(w.model->automation().policy().retryAt(p.id)); // backing off for 120 s
        w.clock.set(w.clock.now().adding(86400));              // a day ahead
        w.clock.advance(5);
        w.report(p);
        w.clock.advance(110);
        QVERIFY2(!w.running(p), "still backing off");
        w.clock.advance(10);
        QVERIFY(w.running(p));
        w.settle();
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
