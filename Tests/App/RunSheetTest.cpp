// The run sheet: its views from running to the outcome, headings with their symbols and
// tones, the breakdown and the problem lists, which buttons there are, and what they do.

#include "TempModel.h"

#include "model/CancelFlag.h"
#include "model/Formatting.h"
#include "model/RunState.h"
#include "viewmodels/RunSheetModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;

namespace {

// Builds n breakdown rows that can be told apart: "Group 0" with a count of 1, up to the last with
// a count of n. Zero gives an empty list.
std::vector<RunState::Share> groups(int n) {
    std::vector<RunState::Share> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QStringLiteral("Group %1").arg(i), i + 1});
    return out;
}

// Makes the outcome of a tidy without running one. `errors` sets both the failed count and the
// number of error entries, so the two agree in each test. `moved` defaults to 2 so that there is
// something to undo; the test for nothing to undo passes 0.
RunOutcome tidyOutcome(RunStatus status, int errors, std::int64_t moved = 2) {
    RunOutcome o;
    o.run.id = "6F0E8C1A-0000-4000-8000-000000000001";
    o.run.profileName = "Inbox";
    o.run.source = "/home/u/Inbox";
    o.run.status = status;
    o.run.moved = moved;
    o.run.failed = errors;
    // The paths differ by index, so a test can tell which failures were kept: the first has to
    // show as "file0".
    for (int i = 0; i < errors; ++i)
        o.errors.push_back({"/home/u/Inbox/file" + std::to_string(i), "It is locked"});
    return o;
}

// Makes one problem for each message and a total one higher, so that one item counts as put back:
// two messages give 1 restored of 3.
UndoOutcome undoOutcome(std::vector<std::string> messages, bool withError = false) {
    UndoOutcome u;
    u.total = static_cast<int>(messages.size()) + 1;
    u.restored = 1;
    for (size_t i = 0; i < messages.size(); ++i) {
        UndoProblem p;
        p.op.id = static_cast<std::int64_t>(i + 1);
        p.op.src = "/home/u/Inbox/item" + std::to_string(i);
        p.message = messages[i];
        u.problems.push_back(p);
    }
    // An error overrides the count. With no messages this leaves 0 of 1 restored and an empty
    // problem list, so a heading chosen from the problem list alone would wrongly read as
    // complete.
    if (withError) {
        u.restored = 0;
        u.error =
            "Sorvane File couldn’t save the undo record, so nothing was put back. Try again in a moment.";
    }
    return u;
}

} // namespace

// Moves a RunState by hand through progress, finish() or fail() and checks what a RunSheetModel
// given that run by setRun() then reports. No files are tidied: each case sets its own outcome. A
// slot with a `_data` twin runs once for each row of it, with a new world and run each time.
class RunSheetTest : public QObject {
    Q_OBJECT
  private slots:
    void runningTidyAndUndo() {
        TempModel world;
        RunState tidy(QStringLiteral("Tidying “Inbox”"), false, 0, groups(2), 0);
        RunSheetModel sheet(*world.model);
        sheet.setRun(&tidy);
        QCOMPARE(sheet.view(), QStringLiteral("running"));
        QCOMPARE(sheet.heading(), QStringLiteral("Tidying “Inbox”"));
        // No progress has been set yet, so there is no total to count against and a word stands in
        // its place.
        QCOMPARE(sheet.countText(), QStringLiteral("Starting…"));
        QVERIFY(sheet.showStop());
        QCOMPARE(sheet.caption(),
                 QStringLiteral("Everything is recorded first, so this can be undone even if you stop it."));
        // Progress goes in through the run and comes out through the sheet, with no call on the
        // sheet in between.
        tidy.setProgress(3, 120, QStringLiteral("a.pdf"));
        QCOMPARE(sheet.countText(), QStringLiteral("3 of 120"));
        // The expected name goes through fmt::shown() too, so the check holds whatever that does
        // to a name for display.
        QCOMPARE(sheet.currentText(), fmt::shown(QStringLiteral("a.pdf")));
        sheet.close(); // a running tidy's sheet stays
        // Coming after close(), this also shows that the sheet still holds the run: the stop has
        // to reach the tidy's own cancel flag.
        sheet.stop();
        QVERIFY(tidy.cancel()->value());

        RunState undo(QStringLiteral("Undoing"), true, 0, {}, 0);
        // The same sheet takes a second run without being cleared first. Nothing may linger from
        // the tidy: its "3 of 120" has to give way to "Starting…" again.
        sheet.setRun(&undo);
        QVERIFY(!sheet.showStop());
        QCOMPARE(sheet.countText(), QStringLiteral("Starting…"));
        QCOMPARE(sheet.caption(), QStringLiteral("Moving items back to where they were."));
        // Hiding the button is not enough. A call to stop() during an undo must also leave the
        // cancel flag unset.
        sheet.stop();
        QVERIFY(!undo.cancel()->value());
        // The undone run's id arrives in `current` after the outcome: never shown as an item.
        undo.finish(undoOutcome({}));
        undo.setCurrent(QStringLiteral("6F0E8C1A-0000-4000-8000-000000000001"));
        QVERIFY(sheet.currentText().isEmpty());
    }

    // The rows cross both statuses with and without failures. Failures alone decide the symbol and
    // the tone. The heading is "Stopped" for a stopped run either way, while a done run changes
    // its wording when something failed. The breakdown needs both: status done and no failures.
    void tidyOutcomeHeadings_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("breakdown");
        QTest::newRow("done") << "done" << 0 << "All tidy"
                              << "checkmark.circle.fill"
                              << "ok" << true;
        QTest::newRow("done with problems") << "done" << 2 << "Tidied, with some problems"
                                            << "exclamationmark.circle.fill"
                                            << "warning" << false;
        // A stopped run lists no planned work as if it had been done.
        QTest::newRow("stopped") << "stopped" << 0 << "Stopped"
                                 << "checkmark.circle.fill"
                                 << "ok" << false;
        QTest::newRow("stopped with problems") << "stopped" << 1 << "Stopped"
                                               << "exclamationmark.circle.fill"
                                               << "warning" << false;
    }
    void tidyOutcomeHeadings() {
        QFETCH(QString, status);
        QFETCH(int, errors);
        QFETCH(QString, heading);
        QFETCH(QString, symbol);
        QFETCH(QString, tone);
        QFETCH(bool, breakdown);
        TempModel world;
        RunState run(QStringLiteral("Tidying"), false, 3, groups(13), 2048);
        RunSheetModel sheet(*world.model);
        sheet.setRun(&run);
        // The status text is turned into a RunStatus and used at once, so each row has to name one
        // that runStatusFromRaw() knows.
        run.finish(tidyOutcome(*runStatusFromRaw(status.toStdString()), errors));
        QCOMPARE(sheet.view(), QStringLiteral("outcome"));
        QCOMPARE(sheet.heading(), heading);
        QCOMPARE(sheet.headingSymbol(), symbol);
        QCOMPARE(sheet.headingTone(), tone);
        QCOMPARE(sheet.showBreakdown(), breakdown);
        // The trash line follows the breakdown, as both tell of planned work: a run that stopped
        // or had failures shows neither.
        QCOMPARE(sheet.showTrashLine(), breakdown);
        QCOMPARE(sheet.showProblems(), errors > 0);
        // Thirteen groups went in and twelve are listed. That holds in the rows where
        // showBreakdown() is false too: the flag governs showing and does not empty the list.
        QCOMPARE(sheet.breakdown().size(), 12);
        // Two items were moved in each row, so a stopped or partly failed tidy can be undone like
        // a whole one.
        QVERIFY(sheet.showUndoTidy());
        QVERIFY(!sheet.showStop());
    }

    // One failure more than the list takes: 51 go in, 50 become rows from the first on, and
    // problemCount() still gives 51. Text that states the number of problems must therefore not
    // use rowCount().
    void aTidyListsItsFirstFiftyFailures() {
        TempModel world;
        RunState run(QStringLiteral("Tidying"), false, 60, {}, 0);
        RunSheetModel sheet(*world.model);
        sheet.setRun(&run);
        run.finish(tidyOutcome(RunStatus::done, 51));
        // Checks the model's structure as soon as it is made and reports a breach as a test
        // failure. Made after finish(), it sees the filled list.
        QAbstractItemModelTester tester(run.problems(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(run.problems()->rowCount(), 50);
        QCOMPARE(run.problems()->data(run.problems()->index(0), RunStateProblems::NameRole).toString(),
                 fmt::shown(QStringLiteral("file0")));
        QCOMPARE(run.problemCount(), 51);
    }

    void nothingToUndoLeavesOnlyRevealAndDone() {
        TempModel world;
        RunState run(QStringLiteral("Tidying"), false, 0, {}, 0);
        RunSheetModel sheet(*world.model);
        sheet.setRun(&run);
        run.finish(tidyOutcome(RunStatus::done, 0, 0));
        QVERIFY(!sheet.showUndoTidy());
        QVERIFY(!sheet.showBreakdown());
        QVERIFY(!sheet.showTrashLine());
        sheet.reveal();
        // The run was made without a folder, so the path can only come from the outcome's source.
        QCOMPARE(world.fileManager.revealed, QStringList{QStringLiteral("/home/u/Inbox")});
    }

    // Any problem or error asks for a retry. The offer of new names hangs on the wording of a
    // message: one has to contain "already in the original folder" in just that case. Rewording
    // that message where it is made would make the button vanish.
    void undoOutcomes_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("newNames");
        QTest::newRow("all back") << QStringList{} << false << "Undo complete"
                                  << "ok" << false << false;
        QTest::newRow("a problem") << QStringList{"It is locked"} << false << "Undo incomplete"
                                   << "warning" << true << false;
        // One clash among other problems is enough for the offer.
        QTest::newRow("a name clash")
            << QStringList{"It is locked", "An item called “a” is already in the original folder."} << false
            << "Undo incomplete"
            << "warning" << true << true;
        QTest::newRow("the phrase is case-sensitive")
            << QStringList{"Already In The Original Folder"} << false << "Undo incomplete"
            << "warning" << true << false;
        // Nothing was put back: it must not read as done.
        QTest::newRow("only an error") << QStringList{} << true << "Undo incomplete"
                                       << "warning" << true << false;
    }
    void undoOutcomes() {
        QFETCH(QStringList, messages);
        QFETCH(bool, error);
        QFETCH(QString, heading);
        QFETCH(QString, tone);
        QFETCH(bool, retry);
        QFETCH(bool, newNames);
        TempModel world;
        RunState run(QStringLiteral("Undoing"), true, 0, {}, 0);
        RunSheetModel sheet(*world.model);
        sheet.setRun(&run);
        std::vector<std::string> m;
        for (const QString& text : messages)
            m.push_back(text.toStdString());
        run.finish(undoOutcome(m, error));
        run.setCurrent(QStringLiteral("RUN-ID"));
        // The end of an undo has a view of its own, "undo", with or without problems; "outcome" is
        // for tidies.
        QCOMPARE(sheet.view(), QStringLiteral("undo"));
        QCOMPARE(sheet.heading(), heading);
        QCOMPARE(sheet.headingTone(), tone);
        QCOMPARE(sheet.showRetryUndo(), retry);
        QCOMPARE(sheet.showPutBackWithNewNames(), newNames);
        // An error for the undo as a whole is not a row: "only an error" expects a retry over an
        // empty list.
        QCOMPARE(run.problems()->rowCount(), messages.size());
    }

    // fail() ends a run without an outcome, so there is nothing to undo or retry. The heading
    // stays general, and the reason passed to fail() appears in errorText().
    void aFailedRunOffersOnlyClose() {
        TempModel world;
        RunState run(QStringLiteral("Tidying"), false, 3, groups(1), 0);
        RunSheetModel sheet(*world.model);
        sheet.setRun(&run);
        run.fail(QStringLiteral("The folder is busy."));
        QCOMPARE(sheet.view(), QStringLiteral("failed"));
        QCOMPARE(sheet.heading(), QStringLiteral("Couldn’t tidy"));
        QCOMPARE(sheet.headingSymbol(), QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(sheet.errorText(), fmt::shown(QStringLiteral("The folder is busy.")));
        QVERIFY(!sheet.showUndoTidy() && !sheet.showRetryUndo());
    }

    // The limit of fifty holds for tidies only: here 700 problems give 700 rows. No sheet is
    // needed, since the list belongs to the RunState.
    void anUndoWithHundredsOfProblemsListsThemAll() {
        TempModel world;
        RunState run(QStringLiteral("Undoing"), true, 0, {}, 0);
        std::vector<std::string> m(700, "It is locked");
        run.finish(undoOutcome(m));
        QAbstractItemModelTester tester(run.problems(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(run.problems()->rowCount(), 700);
    }
};

QTEST_MAIN(RunSheetTest)
#include "RunSheetTest.moc"
