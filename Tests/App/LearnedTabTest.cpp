/*
 * Checks the tab that shows learned lessons and rule suggestions, from the wording of its rows to
 * the actions on them. Tests put records straight into the engine's learner, have the tab read
 * them, then act on a row by its id and look at both the tab and the learner or store. A change
 * made directly in the learner reaches the tab only after a refresh, so the order of those calls
 * matters. Each test that needs a model builds its own, so nothing learned carries over to the
 * next.
 */
#include "TempModel.h"

#include "viewmodels/LearnedTab.h"

#include "facade/Sorvane.h"
#include "journal/Learner.h"
#include "journal/Lesson.h"
#include "journal/Store.h"

#include <QSignalSpy>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

namespace {
// Every suggestion gets its own random id but the same rule, so two of them differ only in id,
// setup and examples. The setup id need not belong to a saved setup.
RuleSuggestion suggestion(const Uuid& setup, std::vector<std::string> examples) {
    RuleSuggestion s;
    s.id = Uuid::random();
    s.profileID = setup;
    s.match = "extension";
    s.value = "pdf";
    s.folder = "Invoices";
    s.examples = std::move(examples);
    s.created = *DateTime::fromIso8601("2026-12-01T12:00:00Z");
    return s;
}

Lesson lesson(const std::string& rule, const std::string& pattern) {
    Lesson l(Lesson::Kind::keepOut, std::nullopt, rule, pattern, "You put 2 items back with Undo");
    // Noon UTC is still December 1 in time zones less than twelve hours away, which the date text
    // checked below relies on.
    l.created = *DateTime::fromIso8601("2026-12-01T12:00:00Z");
    return l;
}

// Gives the row's id in the text form that forget() takes, or an empty string when the row has
// none.
QString id(const QVariant& row) {
    return row.toMap()["id"].toString();
}
} // namespace

class LearnedTabTest : public QObject {
    Q_OBJECT
  private slots:
    // At most two examples are named, however many the suggestion holds: five files still give
    // "a.pdf, b.pdf".
    void suggestionLineNamesTheSetupAndTwoExamples_data() {
        QTest::addColumn<bool>("setupKnown");
        QTest::addColumn<QStringList>("examples");
        QTest::addColumn<QString>("line");
        QTest::newRow("five examples") << true << QStringList{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}
                                       << "For “Downloads” · e.g. a.pdf, b.pdf";
        QTest::newRow("one example") << true << QStringList{"a.pdf"} << "For “Downloads” · e.g. a.pdf";
        QTest::newRow("none") << true << QStringList{} << "For “Downloads” · e.g. ";
        QTest::newRow("setup gone") << false << QStringList{"a.pdf"} << "For “a folder” · e.g. a.pdf";
    }
    void suggestionLineNamesTheSetupAndTwoExamples() {
        QFETCH(bool, setupKnown);
        QFETCH(QStringList, examples);
        QFETCH(QString, line);
        std::vector<std::string> ex;
        for (const QString& e : examples)
            ex.push_back(e.toStdString());
        // No name stands for a setup that is gone; the line then says "a folder" in its place.
        const auto name = setupKnown ? std::optional<QString>("Downloads") : std::nullopt;
        QCOMPARE(learned::suggestionDetail(suggestion(Uuid::random(), ex), name), line);
    }

    void lessonRowsCarryTheirTextsAndForgetLabel() {
        const Lesson l = lesson("PDFs", "invoice*");
        // The locale is passed in, so the expected date does not depend on the machine's settings.
        QCOMPARE(learned::lessonDetail(l, QLocale("en_US")),
                 QString("You put 2 items back with Undo · Dec 1, 2026"));
        QCOMPARE(learned::forgetLabel(l), "Forget this: " + QString::fromStdString(l.summary()));
    }

    void forgetRemovesOneLessonAndResetForgetsAll() {
        test::TempModel t;
        Learner& learner = t.model->engine()->learner();
        learner.setLessons({lesson("PDFs", "invoice*"), lesson("Images", "img_*.jpg")});
        LearnedTab tab(*t.model);
        QSignalSpy changed(&tab, &LearnedTab::learningChanged);
        // The lessons are in the learner already, but the tab has not read them yet and so offers
        // no reset.
        QVERIFY(!tab.canReset());
        tab.refresh();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tab.lessons().size(), 2);
        QVERIFY(tab.canReset());

        // Rows keep the learner's order, so the first row is the PDFs lesson and the Images lesson
        // is the one that must remain.
        tab.forget(id(tab.lessons()[0]));
        QCOMPARE(learner.lessons().size(), 1u);
        QCOMPARE(learner.lessons()[0].ruleName, std::optional<std::string>("Images"));
        QCOMPARE(tab.lessons().size(), 1);

        // Added behind the tab's back, with no refresh: reset() has to clear the learner itself
        // and not just the rows the tab knows.
        learner.setSuggestions({suggestion(Uuid::random(), {"a.pdf"})});
        tab.reset();
        QVERIFY(learner.lessons().empty());
        QVERIFY(learner.suggestions().empty());
        QVERIFY(!tab.canReset());
    }

    void aSuggestionFollowsItsSetupsName() {
        test::TempModel t;
        Profile setup;
        setup.name = "Downloads";
        setup.sourcePath = "~/Downloads";
        t.model->save(setup);
        t.model->engine()->learner().setSuggestions({suggestion(setup.id, {"a.pdf"})});
        // The model takes up the suggestion before the tab is made, so the tab needs no refresh of
        // its own here.
        t.model->refreshLearning();
        LearnedTab tab(*t.model);
        // Reads the row afresh on each call. value(0) gives an empty variant for an empty list, so
        // a missing row fails the comparison and does not stop the program.
        const auto detail = [&] { return tab.suggestions().value(0).toMap()["detail"].toString(); };
        QVERIFY2(detail().startsWith("For “Downloads”"), qPrintable(detail()));
        QSignalSpy changed(&tab, &LearnedTab::learningChanged);
        setup.name = "Inbox";
        t.model->save(setup);
        // One save may announce itself more than once, so the test asks for at least one signal.
        QVERIFY(changed.count() >= 1);
        QVERIFY2(detail().startsWith("For “Inbox”"), qPrintable(detail()));
        t.model->deleteProfile(setup);
        QVERIFY(changed.count() >= 2);
        QVERIFY2(detail().startsWith("For “a folder”"), qPrintable(detail()));
    }

    void aSuggestionAloneAllowsReset() {
        test::TempModel t;
        t.model->engine()->learner().setSuggestions({suggestion(Uuid::random(), {"a.pdf"})});
        LearnedTab tab(*t.model);
        tab.refresh();
        QVERIFY(tab.lessons().isEmpty());
        QVERIFY(tab.canReset());
    }

    void addRulePutsTheRuleFirstAndDismissWithdrawsIt() {
        test::TempModel t;
        Store& store = t.model->engine()->store();
        Profile setup;
        setup.name = "Downloads";
        setup.sourcePath = "~/Downloads";
        t.model->save(setup);
        // A saved setup may hold rules already, so the test compares growth and not a fixed
        // number.
        const std::size_t rulesBefore = store.profiles()[0].rules.size();
        const RuleSuggestion keep = suggestion(setup.id, {"a.pdf"});
        const RuleSuggestion drop = suggestion(setup.id, {"b.pdf"});
        t.model->engine()->learner().setSuggestions({keep, drop});
        LearnedTab tab(*t.model);
        tab.refresh();

        tab.acceptSuggestion(QString::fromStdString(keep.id.text()));
        const Profile after = store.profiles()[0];
        QCOMPARE(after.rules.size(), rulesBefore + 1);
        // Place 0 matters: the accepted rule goes ahead of the rules the setup already had.
        QCOMPARE(after.rules[0].name, keep.rule().name);
        QVERIFY(t.model->isSelected(setup.id));

        tab.dismissSuggestion(QString::fromStdString(drop.id.text()));
        // An empty list shows that the accepted suggestion went away too, not only the dismissed
        // one.
        QVERIFY(tab.suggestions().isEmpty());
        QVERIFY(t.model->engine()->learner().suggestions().empty());
    }

    void learningSwitchIsStoredWithAnEngineOnly() {
        test::TempModel t;
        LearnedTab tab(*t.model);
        QSignalSpy changed(&tab, &LearnedTab::learningEnabledChanged);
        QVERIFY(tab.learningEnabled());
        tab.setLearningEnabled(false);
        QVERIFY(!t.model->engine()->learner().enabled());
        QVERIFY(!tab.learningEnabled());

        test::TempModel none(test::TempModel::Engine::none);
        LearnedTab without(*none.model);
        QSignalSpy announced(&without, &LearnedTab::learningEnabledChanged);
        without.setLearningEnabled(false);
        // The signal comes although the value stays true, so a switch bound to it reads the value
        // again and returns to its old position.
        QCOMPARE(announced.count(), 1);
        QVERIFY(without.learningEnabled());
        // Without an engine there is nothing to forget or reset, and both calls must simply
        // return.
        without.forget(QString::fromStdString(Uuid::random().text()));
        without.reset();
        QVERIFY(without.lessons().isEmpty());
        // The first tab's spy still holds only its own change; the second model's signal did not
        // reach it.
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(LearnedTabTest)
#include "LearnedTabTest.moc"
