// Background work whose result counts only while it is the newest: on the fake task
// runner, tasks run in the order the test picks; on the real pools, the owner goes away
// while work is still running.
#include "model/LatestOnly.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/linux/PoolTaskRunner.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace sorv::app;

class LatestOnlyTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row lists run numbers, and the expected result is the same for all three: run 2 was
    // started last, so it alone may land wherever its work ends in the order.
    void onlyTheNewestResultIsApplied_data() {
        QTest::addColumn<QList<int>>("order"); // the order the three runs' work ends in
        QTest::newRow("in order") << QList<int>{0, 1, 2};
        QTest::newRow("the oldest ends last") << QList<int>{2, 1, 0};
        QTest::newRow("the newest ends first") << QList<int>{2, 0, 1};
    }
    // All three runs are started before any work is done, so runs 0 and 1 are already out of date
    // when their work ends.
    void onlyTheNewestResultIsApplied() {
        QFETCH(QList<int>, order);
        FakeTaskRunner tasks;
        LatestOnly latest(tasks);
        QList<int> applied;
        for (int i = 0; i < 3; ++i)
            latest.run(
                TaskPriority::userInitiated, [i] { return i; }, [&](int value) { applied.append(value); });
        // Running a task removes it from the pending list: pick by what is left.
        QList<int> left{0, 1, 2};
        // For the order {2, 0, 1}: run 2 sits at place 2, leaving {0, 1}; run 0 sits at place 0,
        // leaving {1}; run 1 is then at place 0 as well.
        for (int wanted : order) {
            const int at = int(left.indexOf(wanted));
            left.removeAt(at);
            tasks.runAt(size_t(at));
        }
        QCOMPARE(applied, QList<int>{2});
    }

    // The cancelled task still runs in runAll(); only its result is dropped. The second half shows
    // that cancel() does not switch the object off for later runs.
    void cancelDropsWhatIsStillToComeAndARunAfterwardsCountsAgain() {
        FakeTaskRunner tasks;
        LatestOnly latest(tasks);
        int applied = 0;
        latest.run(
            TaskPriority::utility, [] {}, [&] { ++applied; });
        latest.cancel();
        tasks.runAll();
        QCOMPARE(applied, 0);
        latest.run(
            TaskPriority::utility, [] {}, [&] { ++applied; });
        tasks.runAll();
        QCOMPARE(applied, 1);
    }

    void aResultAlreadyQueuedIsDroppedWhenANewerRunStarts() {
        FakeTaskRunner tasks;
        LatestOnly latest(tasks);
        QList<int> applied;
        latest.run(
            TaskPriority::userInitiated, [] { return 1; }, [&](int v) { applied.append(v); });
        // The work ends and posts, but the event loop has not delivered it yet.
        FakeTaskRunner::Task first = std::move(tasks.pending.front());
        // The moved-out task must leave the list, or the later runAll() would run it again.
        tasks.pending.pop_front();
        first.work();
        latest.run(
            TaskPriority::userInitiated, [] { return 2; }, [&](int v) { applied.append(v); });
        // Delivers what the first work posted. The second run has been started by now, though its
        // work has not, and that is enough to make the first result stale.
        QCoreApplication::processEvents();
        QVERIFY(applied.isEmpty());
        tasks.runAll();
        QCOMPARE(applied, QList<int>{2});
    }

    void workCanAskWhetherItWasSuperseded() {
        FakeTaskRunner tasks;
        LatestOnly latest(tasks);
        // Keeps a copy of the question past the end of the work, so that it can be put again
        // later.
        std::optional<LatestOnly::Superseded> asked;
        latest.run(
            TaskPriority::userInitiated,
            [&](const LatestOnly::Superseded& superseded) {
                asked = superseded;
                return 0;
            },
            [](int) {});
        tasks.runAll();
        QVERIFY(asked);
        QVERIFY(!(*asked)());
        latest.run(
            TaskPriority::userInitiated, [] { return 0; }, [](int) {});
        // The newer run's work is still pending here: starting a run supersedes the one before it.
        QVERIFY((*asked)());
    }

    // A unique_ptr cannot be copied, so this would not compile if the way from work to callback
    // copied the result.
    void aMoveOnlyResultCrossesWithoutACopy() {
        FakeTaskRunner tasks;
        LatestOnly latest(tasks);
        int got = 0;
        latest.run(
            TaskPriority::userInitiated, [] { return std::make_unique<int>(7); },
            [&](std::unique_ptr<int> value) { got = *value; });
        tasks.runAll();
        QCOMPARE(got, 7);
    }

    void nothingArrivesOnceTheOwnerIsGoneEvenWhileItsWorkRuns() {
        PoolTaskRunner pool;
        // Declared outside the inner block because the work still uses them after the owner is
        // destroyed.
        QSemaphore started, release;
        std::atomic<int> applied{0};
        {
            LatestOnly latest(pool);
            latest.run(
                TaskPriority::userInitiated,
                [&] {
                    started.release();
                    release.acquire();
                    return 1;
                },
                [&](int) { ++applied; });
            // Waits until the work is under way on its pool thread. It then blocks on release, so
            // the owner is sure to be destroyed in mid-work.
            started.acquire();
        } // gone while its work is in the middle
        release.release();
        QVERIFY(pool.waitForDone(10000));
        // A result posted by the pool thread would be delivered here, so the zero below is not
        // just a result nobody fetched.
        QCoreApplication::processEvents();
        QCOMPARE(applied.load(), 0);
    }

    void aResultFromAPoolThreadIsAppliedOnTheOwnersThread() {
        PoolTaskRunner pool;
        LatestOnly latest(pool);
        QThread* appliedOn = nullptr;
        QThread* workedOn = nullptr;
        latest.run(
            TaskPriority::userInitiated, [&] { workedOn = QThread::currentThread(); },
            [&] { appliedOn = QThread::currentThread(); });
        // Waiting this way also turns the event loop, which the queued result needs in order to
        // arrive.
        QTRY_VERIFY(appliedOn != nullptr);
        QCOMPARE(appliedOn, QThread::currentThread());
        QVERIFY(workedOn != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(LatestOnlyTest)
#include "LatestOnlyTest.moc"
