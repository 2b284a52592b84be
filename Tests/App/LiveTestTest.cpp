/*
 * Checks the live count of what an edited rule would match in its setup's folder, on a fixture of
 * 40 files made once for all tests. start() queues a scan on the fake task runner, update() hands
 * over the edited rule, and the figures and lines of text follow once the test lets the queued
 * tasks run. Later edits are answered at once unless a condition has to read the disk, in which
 * case they go through the runner as well. The runner is shared, so a task left pending by one
 * test would upset the counts and places the next one relies on.
 */
#include "viewmodels/LiveTest.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/linux/SystemClock.h"

#include "model/Formatting.h"
#include "model/Rule.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;

namespace {

// Builds a rule with a single condition on the name. starter() supplies the rest of the condition,
// and only its operator and value are replaced.
Rule nameRule(std::string name, ConditionOp op, std::string value, bool enabled = true) {
    Rule r;
    r.name = std::move(name);
    r.enabled = enabled;
    Condition c = Condition::starter(ConditionField::name);
    c.op = op;
    c.value = std::move(value);
    r.conditions = {c};
    r.actions = {RuleAction{Uuid::random(), ActionKind::move, "Sorted"}};
    return r;
}

} // namespace

class LiveTestTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Stays empty until initTestCase() sets it, so setup() and touch() work only after that.
    QString m_downloads;
    FakeTaskRunner m_tasks;
    SystemClock m_clock;

    // A failed QVERIFY here returns from this helper alone: the failure is recorded, but the
    // calling loop goes on.
    void touch(const QString& name) {
        QFile f(m_downloads + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    /// The setup on the fixture folder with `rules`; the edited rule is `rules[edited]`.
    Profile setup(std::vector<Rule> rules) {
        Profile p;
        p.name = "Downloads";
        p.sourcePath = m_downloads.toStdString();
        p.rules = std::move(rules);
        return p;
    }

    // Carries a test through to its first figures: start, then the rule, then the queued work.
    // What it returns has finished scanning.
    std::unique_ptr<LiveTest> scanned(const Rule& rule, const Profile& p) {
        auto test = std::make_unique<LiveTest>(m_tasks, m_clock);
        test->start(p);
        test->update(rule, p);
        m_tasks.runAll();
        return test;
    }

  private slots:
    void initTestCase() {
        // 40 items: 9 invoices, 3 old invoices that a rule above takes, 28 photos.
        m_downloads = m_dir.path() + "/Downloads";
        // The folder must exist before touch() can create files in it.
        QVERIFY(QDir().mkpath(m_downloads));
        for (int i = 1; i <= 9; ++i)
            touch(QString("invoice-%1.pdf").arg(i));
        for (int i = 1; i <= 3; ++i)
            touch(QString("invoice-old-%1.pdf").arg(i));
        for (int i = 1; i <= 28; ++i)
            touch(QString("photo-%1.jpg").arg(i));
    }

    void showsCountsFirstMatchesAndWhatRulesAboveTake() {
        const Rule old = nameRule("Old", ConditionOp::contains, "old");
        const Rule invoices = nameRule("Invoices", ConditionOp::contains, "invoice");
        const Profile p = setup({old, invoices});
        auto test = std::make_unique<LiveTest>(m_tasks, m_clock);
        test->start(p);
        test->update(invoices, p);
        QVERIFY(test->scanning());
        QCOMPARE(test->checkingText(), u"Checking \u201C"_qs + fmt::shown("Downloads") + u"\u201D\u2026"_qs);
        QCOMPARE(test->headline(), "");
        // Only the scan is queued. The update() that came before its end waits for the scan's
        // items and adds no task of its own.
        QCOMPARE(m_tasks.pending.size(), 1u);
        m_tasks.runAll();
        QVERIFY(!test->scanning());
        QCOMPARE(test->headline(),
                 u"Matches 9 of 40 items in \u201C"_qs + fmt::shown("Downloads") + u"\u201D right now"_qs);
        // Twelve names contain "invoice" and the rule above takes the 3 old ones, which leaves 9.
        // Six are listed, so 9 - 6 = 3 are left for the line below.
        QCOMPARE(test->shownMatches().size(), 6);
        QCOMPARE(test->shownMatches()[0].toMap()["symbol"].toString(), "doc.richtext");
        QCOMPARE(test->moreLine(), "and 3 more");
        // This 3 is another one: the old invoices that went to the rule above, not the matches
        // beyond the first six.
        QCOMPARE(test->aboveLine(), "3 more match, but rules above this one tidy them first.");
    }

    void figuresFollowTheRulesAbove_data() {
        QTest::addColumn<QString>("aboveValue"); // empty: no rule above
        QTest::addColumn<bool>("aboveEnabled");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("matches");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("above");
        // Expected when a switched-on rule stands above but takes none of the edited rule's
        // matches. With no such rule above, the line is empty.
        const QString counted = "Counted after the rules above this one.";
        QTest::newRow("first rule: no line") << "" << true << "invoice" << 12 << "and 6 more"
                                             << "";
        QTest::newRow("rules above take nothing")
            << "zzz" << true << "invoice" << 12 << "and 6 more" << counted;
        QTest::newRow("switched-off rules above are ignored")
            << "old" << false << "invoice" << 12 << "and 6 more"
            << "";
        // "old-1" fits invoice-old-1.pdf alone, so 12 - 1 = 11 remain and 11 - 6 = 5 go unlisted.
        // The text also turns to the singular.
        QTest::newRow("one taken above") << "old-1" << true << "invoice" << 11 << "and 5 more"
                                         << "1 more matches, but a rule above this one tidies it first.";
        // An empty value matches no item, although every name could be said to contain an empty
        // string.
        QTest::newRow("an empty value takes nothing") << "" << true << "" << 0 << ""
                                                      << "";
    }
    void figuresFollowTheRulesAbove() {
        QFETCH(QString, aboveValue);
        QFETCH(bool, aboveEnabled);
        QFETCH(QString, value);
        QFETCH(int, matches);
        QFETCH(QString, more);
        QFETCH(QString, above);
        const Rule edited = nameRule("Edited", ConditionOp::contains, value.toStdString());
        std::vector<Rule> rules;
        if (!aboveValue.isEmpty())
            rules.push_back(nameRule("Above", ConditionOp::contains, aboveValue.toStdString(), aboveEnabled));
        rules.push_back(edited);
        auto test = scanned(edited, setup(rules));
        QCOMPARE(test->figures().matches, matches);
        // The list stops at six; the count above it does not.
        QCOMPARE(test->shownMatches().size(), std::min(matches, 6));
        QCOMPARE(test->moreLine(), more);
        QCOMPARE(test->aboveLine(), above);
    }

    // The two sides of the limit: six matches fill the list with nothing left over, the seventh is
    // the first to need the extra line. The bracket stands for one character, so photo-10.jpg does
    // not match.
    void sixAndSevenMatches() {
        Rule six = nameRule("Six", ConditionOp::matches, "photo-[1-6].jpg");
        auto test = scanned(six, setup({six}));
        QCOMPARE(test->figures().matches, 6);
        QCOMPARE(test->moreLine(), "");
        Rule seven = nameRule("Seven", ConditionOp::matches, "photo-[1-7].jpg");
        test = scanned(seven, setup({seven}));
        QCOMPARE(test->shownMatches().size(), 6);
        QCOMPARE(test->moreLine(), "and 1 more");
    }

    // The edited rule is counted even while switched off, and the switched-on rule above still
    // takes its 3: 12 - 3 = 9.
    void aRuleOffItselfAndANewRuleStillCount() {
        Rule off = nameRule("Off", ConditionOp::contains, "invoice", false);
        Rule above = nameRule("Above", ConditionOp::contains, "old");
        auto test = scanned(off, setup({above, off}));
        QCOMPARE(test->figures().matches, 9);
        // A rule the setup does not hold yet has no rules above.
        Rule fresh = nameRule("New", ConditionOp::contains, "invoice");
        test = scanned(fresh, setup({above, off}));
        // All 12 invoices count here, since the rule "Above" takes nothing from a rule that has no
        // place in the setup.
        QCOMPARE(test->figures().matches, 12);
        QCOMPARE(test->aboveLine(), "");
        // A rule without conditions matches every item, so 40 - 3 = 37 are left after the rule
        // above.
        Rule all;
        test = scanned(all, setup({above, all}));
        QCOMPARE(test->figures().matches, 37);
    }

    void editsMatchAgainWithoutScanning() {
        Rule rule = nameRule("R", ConditionOp::contains, "");
        const Profile p = setup({rule});
        auto test = scanned(rule, p);
        QCOMPARE(test->figures().matches, 0);
        QSignalSpy changed(test.get(), &LiveTest::changed);
        rule.conditions[0].value = "p";
        test->update(rule, p);
        QCOMPARE(changed.count(), 1);
        // Each of the 40 names contains a "p": the photos at their start, the invoices in "pdf".
        // With "ph" only the 28 photos remain.
        QCOMPARE(test->figures().matches, 40);
        rule.conditions[0].value = "ph";
        test->update(rule, p);
        QCOMPARE(test->figures().matches, 28);
        // No task was queued, so the new figures came from the items already scanned and were
        // ready when update() returned.
        QVERIFY(m_tasks.pending.empty());
    }

    void aFolderThatCannotBeReadGivesNoItems() {
        Profile p = setup({});
        p.sourcePath = (m_dir.path() + "/missing").toStdString();
        auto test = scanned(Rule{}, p);
        // The line names the folder's last path part, "missing", although the setup itself is
        // called "Downloads".
        QCOMPARE(test->headline(),
                 u"Matches 0 of 0 items in \u201C"_qs + fmt::shown("missing") + u"\u201D right now"_qs);
        QCOMPARE(test->aboveLine(), "");
    }

    void oneItemIsCountedInTheSingular() {
        QTemporaryDir one;
        QFile f(one.path() + "/a.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Profile p;
        p.sourcePath = one.path().toStdString();
        auto test = scanned(Rule{}, p);
        // Only the start is compared, because the rest holds the random name of the temporary
        // folder.
        QVERIFY(test->headline().startsWith("Matches 1 of 1 item in "));
    }

    void closingDuringTheScanDropsItsResult() {
        auto test = std::make_unique<LiveTest>(m_tasks, m_clock);
        const Profile p = setup({});
        test->start(p);
        // The scan is still queued when its owner is destroyed, so the task must not reach back
        // into it.
        test.reset();
        m_tasks.runAll(); // the scan runs to its end; nobody is left to take it
        QVERIFY(m_tasks.pending.empty());
    }

    // A condition on an unzipped copy has to look at the disk, so matching becomes a background
    // task of its own. Three requests overlap here, and only the answer to the latest may show.
    void matchingThatReadsTheDiskRunsAwayAndOnlyTheNewestLands() {
        Rule rule;
        Condition unzipped = Condition::starter(ConditionField::unzippedCopy);
        rule.conditions = {Condition::starter(ConditionField::name), unzipped};
        rule.conditions[0].value = "invoice";
        const Profile p = setup({rule});
        auto test = std::make_unique<LiveTest>(m_tasks, m_clock);
        test->start(p);
        test->update(rule, p);
        m_tasks.runAt(0); // the scan
        // Ending the scan queued the matching, so the list is back at one task and the test is
        // still working.
        QCOMPARE(m_tasks.pending.size(), 1u);
        QVERIFY(test->working());
        QCOMPARE(test->figures().scanned, 0); // nothing shown yet but the last (none)
        rule.conditions[1].op = ConditionOp::doesNotExist;
        test->update(rule, p);
        // The older request stays queued at place 0 and the newer one is at place 1. The places
        // used below depend on this.
        QCOMPARE(m_tasks.pending.size(), 2u);
        m_tasks.runAt(1); // the newer one ends first
        QVERIFY(!test->working());
        // None of the 12 invoices has an unzipped copy, so "does not exist" keeps them all. The
        // older request would give 0, which makes a late landing easy to see.
        QCOMPARE(test->figures().matches, 12);
        m_tasks.runAt(0); // the older one's answer (no copies exist: 0) is dropped
        QCOMPARE(test->figures().matches, 12);
        // Back to quick matching: answered at once; a request still under way is dropped.
        rule.conditions[1].op = ConditionOp::exists;
        test->update(rule, p);
        // Taking the disk condition away leaves the name alone. That is answered at once, while
        // the request from the line before is still queued.
        rule.conditions.pop_back();
        test->update(rule, p);
        QCOMPARE(test->figures().matches, 12);
        // Runs the request left over from before. Its 0 must not replace the 12.
        m_tasks.runAll();
        QCOMPARE(test->figures().matches, 12);
        QVERIFY(!test->working());
    }
};

QTEST_MAIN(LiveTestTest)
#include "LiveTestTest.moc"
