// The list of setups as QML sees it: every change arrives as the fewest row signals
// (one row per save, one move per reorder), rows read as typed roles, and the lessons'
// and suggestions' lists follow the same rules. Each model runs under Qt's model tester.
#include "model/ProfilesModel.h"
#include "model/LessonsModel.h"
#include "model/SuggestionsModel.h"

#include "values/Json.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace sorv;
using namespace sorv::app;

namespace {

// The id is random, so two setups made with the same name are still different ones to the model.
Profile setup(const std::string& name) {
    Profile p;
    p.id = Uuid::random();
    p.name = name;
    p.sourcePath = "~/" + name;
    return p;
}

// Setups named by letter, "ABCD" giving four.
std::vector<Profile> setups(const std::string& letters, std::map<char, Profile>& made) {
    // The map keeps the setup made for a letter. Building a second list with the same map gives
    // the same ids again, so the model sees known setups in a new order; with a new map they would
    // all be strangers.
    std::vector<Profile> out;
    for (char c : letters) {
        if (!made.count(c)) made[c] = setup(std::string(1, c));
        out.push_back(made[c]);
    }
    return out;
}

// With names of one letter, the result shows the order of the rows directly, one character for a
// row.
QString names(const ProfilesModel& model) {
    QString out;
    for (int row = 0; row < model.rowCount(); ++row)
        out += model.data(model.index(row), ProfilesModel::NameRole).toString();
    return out;
}

// The spies count from the moment this is built, so tests build it after the first filling of the
// model, whose insertions then stay out.
struct Signals {
    explicit Signals(QAbstractItemModel& m)
        : inserted(&m, &QAbstractItemModel::rowsInserted), removed(&m, &QAbstractItemModel::rowsRemoved),
          moved(&m, &QAbstractItemModel::rowsMoved), changed(&m, &QAbstractItemModel::dataChanged),
          reset(&m, &QAbstractItemModel::modelReset) {}
    QSignalSpy inserted, removed, moved, changed, reset;
};

} // namespace

class ProfilesModelTest : public QObject {
    Q_OBJECT

  private slots:
    void aRereadBecomesTheFewestRowSignals_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::newRow("the same") << "ABCD"
                                  << "ABCD" << 0 << 0 << 0;
        // One move of A is enough. Shifting B, C and D up instead would give the same order with
        // three signals.
        QTest::newRow("the first to the end") << "ABCD"
                                              << "BCDA" << 0 << 0 << 1;
        QTest::newRow("the last to the top") << "ABCD"
                                             << "DABC" << 0 << 0 << 1;
        // Two rows at most can stay, since no three letters of ADCB are still in their old order,
        // so two of the four have to move.
        QTest::newRow("two swapped") << "ABCD"
                                     << "ADCB" << 0 << 0 << 2;
        QTest::newRow("one added in the middle") << "ABD"
                                                 << "ABCD" << 1 << 0 << 0;
        QTest::newRow("one gone") << "ABCD"
                                  << "ACD" << 0 << 1 << 0;
        // Insertions and removals are signalled row by row: two new rows are two signals, not one
        // for the range.
        QTest::newRow("from none") << ""
                                   << "AB" << 2 << 0 << 0;
        QTest::newRow("to none") << "AB"
                                 << "" << 0 << 2 << 0;
        // B and C go, E comes, and of the remaining A and D one has to move to turn AD into DA.
        QTest::newRow("gone, added and moved at once") << "ABCD"
                                                       << "DEA" << 1 << 2 << 1;
    }
    void aRereadBecomesTheFewestRowSignals() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        std::map<char, Profile> made;
        ProfilesModel model;
        // The tester watches from the empty model on and fails the test if signals and rows ever
        // disagree, which the counts alone would not show.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.assign(setups(from.toStdString(), made));
        Signals s(model);
        model.assign(setups(to.toStdString(), made));
        QCOMPARE(names(model), to);
        QCOMPARE(int(s.inserted.count()), inserted);
        QCOMPARE(int(s.removed.count()), removed);
        QCOMPARE(int(s.moved.count()), moved);
        // Moved or kept rows hold the same setups as before, so even a new order must not report
        // changed data.
        QCOMPARE(int(s.changed.count()), 0); // nothing in the setups changed
        QCOMPARE(int(s.reset.count()), 0);
    }

    void aSaveChangesOneRowAndAnEqualSaveNone() {
        std::map<char, Profile> made;
        ProfilesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.assign(setups("ABC", made));
        Signals s(model);
        Profile edited = made['B'];
        edited.name = "B2";
        model.upsert(edited);
        // The signal must cover row 1 alone and name the role, so that a view redraws just what
        // depends on the name.
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(s.changed.front().at(0).toModelIndex().row(), 1);
        QCOMPARE(s.changed.front().at(1).toModelIndex().row(), 1);
        QVERIFY(s.changed.front().at(2).value<QList<int>>().contains(ProfilesModel::NameRole));
        // The model compares the setup with the row it has, so saving the same content again is
        // silent and the count stays at one.
        model.upsert(edited);
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(s.inserted.count(), 0);

        QSignalSpy count(&model, &ProfilesModel::countChanged);
        // An id not yet listed is added at the end.
        model.upsert(setup("D"));
        QCOMPARE(names(model), QStringLiteral("AB2CD"));
        QCOMPARE(s.inserted.count(), 1);
        model.removeId(made['A'].id);
        model.removeId(made['A'].id); // not listed any more: nothing
        QCOMPARE(names(model), QStringLiteral("B2CD"));
        QCOMPARE(s.removed.count(), 1);
        // One for the added setup and one for the removed one. The second removal finds nothing,
        // and the edit of B before the spy was made did not change the count either way.
        QCOMPARE(count.count(), 2);
    }

    void aBlockMoveCountsItsTargetBeforeTheMove_data() {
        QTest::addColumn<QList<int>>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");
        // The target is the gap before row 3, counted while A and B are still in place, so the two
        // land between C and D. Counted after taking them out, 3 would lie past D.
        QTest::newRow("two down before the last") << QList<int>{0, 1} << 3 << "CABD";
        QTest::newRow("the last to the top") << QList<int>{3} << 0 << "DABC";
        // A target equal to the number of rows means after the last one.
        QTest::newRow("the first past the end") << QList<int>{0} << 4 << "BCDA";
        QTest::newRow("onto its own place") << QList<int>{1} << 1 << "ABCD";
        // Offsets that name no row are ignored, and with none left nothing moves.
        QTest::newRow("offsets out of range") << QList<int>{-1, 9} << 0 << "ABCD";
    }
    void aBlockMoveCountsItsTargetBeforeTheMove() {
        QFETCH(QList<int>, from);
        QFETCH(int, to);
        QFETCH(QString, after);
        std::map<char, Profile> made;
        ProfilesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.assign(setups("ABCD", made));
        Signals s(model);
        model.moveBlock(from, to);
        QCOMPARE(names(model), after);
        // The move has to arrive as row moves only, since removing and inserting rows would make a
        // view lose their state.
        QCOMPARE(s.inserted.count() + s.removed.count() + s.reset.count(), 0);
    }

    void rolesAreTypedAndTheSymbolFollowsThePause() {
        ProfilesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Profile plain = setup("Plain"), watched = setup("Watched");
        watched.automation.watch = true;
        watched.destinationPath = "~/Sorted";
        watched.lastRun = DateTime::fromUnix(1800000000);
        model.assign({plain, watched});
        const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
        QCOMPARE(at(0, ProfilesModel::ProfileIdRole).toString(), QString::fromStdString(plain.id.text()));
        QCOMPARE(at(0, ProfilesModel::DestinationPathRole).toString(), QString());
        QCOMPARE(at(1, ProfilesModel::DestinationPathRole).toString(), QStringLiteral("~/Sorted"));
        // A setup that has never run gives an invalid date, not the start of the epoch, so a view
        // can tell the two apart.
        QVERIFY(!at(0, ProfilesModel::LastRunRole).toDateTime().isValid());
        QCOMPARE(at(1, ProfilesModel::LastRunRole).toDateTime().toSecsSinceEpoch(), qint64(1800000000));
        QCOMPARE(at(0, ProfilesModel::WatchesRole).toBool(), false);
        QCOMPARE(at(1, ProfilesModel::WatchesRole).toBool(), true);
        QCOMPARE(at(0, ProfilesModel::SymbolRole).toString(), QStringLiteral("folder.fill"));
        QCOMPARE(at(1, ProfilesModel::SymbolRole).toString(), QStringLiteral("bolt.circle.fill"));
        // The whole setup travels as its stored JSON and reads back the same.
        const QString stored = at(1, ProfilesModel::ProfileJsonRole).toString();
        QCOMPARE(json::as<Profile>(json::parse(stored.toStdString())), watched);

        Signals s(model);
        model.setAutomationPaused(true);
        // The pause is one signal over both rows and names only the symbol, even though the row
        // that watches nothing looks the same afterwards.
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(s.changed.front().at(0).toModelIndex().row(), 0);
        QCOMPARE(s.changed.front().at(1).toModelIndex().row(), 1);
        QCOMPARE(s.changed.front().at(2).value<QList<int>>(), QList<int>{ProfilesModel::SymbolRole});
        // While paused, a watching setup shows the plain folder, because it does not act on its
        // own.
        QCOMPARE(at(1, ProfilesModel::SymbolRole).toString(), QStringLiteral("folder.fill"));
        model.setAutomationPaused(true);
        QCOMPARE(s.changed.count(), 1);
    }

    void aNameThatIsNotUtf8HasNoJsonButStillARow() {
        ProfilesModel model;
        Profile bad = setup("x");
        // The byte 0xff occurs nowhere in valid UTF-8, so the name cannot be written as JSON. The
        // role then gives an empty string and the row itself stays listed. The space after the
        // escape also ends it; a hex digit there would be read as part of it.
        bad.name = "bad \xff name";
        model.assign({bad});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), ProfilesModel::ProfileJsonRole).toString(), QString());
    }

    void lessonsAndSuggestionsChangeOnlyTheRowsThatChanged() {
        LessonsModel lessons;
        SuggestionsModel suggestions;
        QAbstractItemModelTester t1(&lessons, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(&suggestions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Lesson a(Lesson::Kind::leaveAlone, std::nullopt, std::nullopt, "/home/u/keep.txt", "You put it back");
        Lesson b(Lesson::Kind::keepOut, Uuid::random(), std::string("Images"), "scan*", "You moved it back");
        lessons.assign({a, b});
        Signals s(lessons);
        // The text changes but the lesson stays the same one, so the model should find its row
        // again.
        b.because = "Changed";
        lessons.assign({b});
        QCOMPARE(lessons.rowCount(), 1);
        // A's row goes and B's row reports a change, all from one assignment. A lesson matched by
        // its whole content would have been removed and inserted instead, giving two removals.
        QCOMPARE(s.removed.count(), 1);
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(lessons.data(lessons.index(0), LessonsModel::BecauseRole).toString(),
                 QStringLiteral("Changed"));
        QCOMPARE(lessons.data(lessons.index(0), LessonsModel::ProfileIdRole).toString(),
                 QString::fromStdString(b.profileID->text()));

        RuleSuggestion r;
        r.id = Uuid::random();
        r.profileID = Uuid::random();
        r.match = "extension";
        r.value = "pdf";
        r.folder = "Invoices";
        r.examples = {"a.pdf", "b.pdf", "c.pdf"};
        suggestions.assign({r});
        QCOMPARE(suggestions.data(suggestions.index(0), SuggestionsModel::ExamplesRole).toStringList(),
                 (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
        QCOMPARE(suggestions.data(suggestions.index(0), SuggestionsModel::SuggestionIdRole).toString(),
                 QString::fromStdString(r.id.text()));
        // The summary is looked at only for the folder's name, so its wording can change without
        // breaking this.
        QVERIFY(suggestions.data(suggestions.index(0), SuggestionsModel::SummaryRole)
                    .toString()
                    .contains("Invoices"));
    }
};

// These tests need no window or fonts, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(ProfilesModelTest)
#include "ProfilesModelTest.moc"
