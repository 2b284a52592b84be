/*
 * Pins the app's help: the order, titles and symbols of the topics, their wording, and the list
 * model that hands them to a view. The first tests read HelpContent directly, comparing two texts
 * in full and the others by phrases that must appear in a given order. Another sweeps all topics
 * for words of a different desktop system and for untidy spacing or quotes. The last one reads the
 * same topics through HelpTopicList by role name, so a changed title or order has to be carried
 * into several expectation lists here.
 */
#include "model/HelpTopics.h"
#include "theme/Symbols.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace sorv::app;

class HelpTopicsTest : public QObject {
    Q_OBJECT
  private slots:
    void topicsInOrderWithTheirSymbols() {
        const QList<QPair<QString, QString>> expected = {
            {"Getting started", "sparkles"},
            {"Rules", "list.bullet.rectangle"},
            {"Automatic tidying", "bolt.fill"},
            {"Undo and History", "clock.arrow.circlepath"},
            {"Duplicates", "square.on.square"},
            {"What’s never touched", "lock.shield"},
            {"Learning from what you do", "brain"},
            {"Updates", "arrow.down.circle"},
            {"File manager, links and terminal", "command"},
            {"Folder permissions", "questionmark.folder"},
        };
        // The pairs are gathered first and compared as one list, so a missing, extra or moved
        // topic fails as well as a renamed one. The symbol check inside the loop is separate: it
        // requires that the name can be found among the app's symbols, which a matching string
        // alone would not show.
        QList<QPair<QString, QString>> actual;
        for (const HelpTopic& t : HelpContent::topics()) {
            actual.append({t.title, t.symbol});
            QVERIFY2(symbols::exists(t.symbol), qPrintable(t.symbol));
        }
        QCOMPARE(actual, expected);
    }

    void fixedTextsWordForWord() {
        // Topics are looked up by their exact title and the result is dereferenced without a
        // check, so renaming a topic means changing the title here too. The comparison is for the
        // whole text, including its curly quotes.
        QCOMPARE(HelpContent::topic("Duplicates")->text,
                 QString("Find Duplicates compares file contents (not names). For each set you choose the "
                         "copy to keep; it "
                         "suggests the one without “copy” or “(1)” in its name, or the oldest. The others go "
                         "to the Trash, "
                         "and History can put them back."));
        QCOMPARE(
            HelpContent::topic("Updates")->text,
            QString(
                "Once a month Sorvane File checks whether a newer version is out (only its version number is "
                "sent). If there is one, you get one notification and a download link in Settings › General. "
                "Nothing is downloaded or installed by itself. Switch the check off in Settings › General."));
    }

    // Each row holds a topic title and the phrases its text must contain, from first to last. The
    // wording between the phrases is free, so a text can be polished without touching the table as
    // long as the phrases and their order stay. Moving a sentence in the help may mean moving its
    // phrase here.
    void eachTopicStatesItsFactsInOrder_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("facts");
        QTest::newRow("getting started") << "Getting started"
                                         << QStringList{"1. Add a folder",
                                                        "Downloads and Desktop",
                                                        "drop a folder",
                                                        "2. The preview shows every item",
                                                        "last day",
                                                        "3. Untick anything",
                                                        "Tidy",
                                                        "4. ",
                                                        "Undo Tidy",
                                                        "History & Undo",
                                                        "Nothing is ever deleted",
                                                        "Trash keeps them until"};
        // The line of placeholders is one phrase, so the help must list them in exactly this order
        // with single spaces between them. The last two entries need two places in the text: the
        // search for “~/Documents/Receipts” starts after the match for “~/”, so a text holding
        // only the full path would use up its first two characters and then fail.
        QTest::newRow("rules")
            << "Rules"
            << QStringList{
                   "built-in rules",
                   "Images, Screenshots, PDFs, Documents, Installers, Archives",
                   "by year",
                   "Options",
                   "any language",
                   "on or off",
                   "up or down",
                   "autopilot",
                   "older than a month",
                   "unzipped",
                   "six months",
                   "Old Items",
                   "Desktop gets one rule",
                   "a week",
                   "Documents › Desktop Archive",
                   "Ready-made sets",
                   "tags",
                   "compress to ZIP",
                   "from the top",
                   "first rule that matches",
                   "stay where they are",
                   "{kind} {year} {month} {monthName} {day} {date} {time} {name} {ext} {source} {counter}",
                   "“Invoices/{year}”",
                   "“Screenshots/{year}-{month}”",
                   "~/",
                   "~/Documents/Receipts"};
        // Short entries such as “day” match inside longer words too, so they prove order more than
        // exact wording. “tray icon” has to start after the end of “from the tray”, which means
        // that a single “from the tray icon” would not satisfy both.
        QTest::newRow("automatic") << "Automatic tidying"
                                   << QStringList{"“Tidy new items a few seconds after they arrive”",
                                                  "hour",
                                                  "day",
                                                  "week",
                                                  "log-in",
                                                  "downloads to finish",
                                                  "unless you allow",
                                                  "limit",
                                                  "cloud drive",
                                                  "from the tray",
                                                  "tray icon"};
        QTest::newRow("undo") << "Undo and History"
                              << QStringList{"writes down every change", "90 days by default",
                                             "quitting or a crash",      "removes folders",
                                             "if they are empty",        "new name",
                                             "Search History by name",   "later tidy moved it again"};
        QTest::newRow("never touched") << "What’s never touched"
                                       << QStringList{"home folder or the folders you added",
                                                      "system folders",
                                                      "~/.config",
                                                      ".ssh",
                                                      "inside an app or other package",
                                                      "Photos, Music and TV libraries",
                                                      "when the preview is made",
                                                      "right before each change",
                                                      "whole home folder",
                                                      "Hidden files",
                                                      "still downloading",
                                                      "only in the cloud",
                                                      "ignore list in Settings",
                                                      "Cloud folders",
                                                      "other devices",
                                                      "always previewed first"};
        // Matching respects case, so “Undo” here is not met by “undo” in the middle of a sentence.
        QTest::newRow("learning") << "Learning from what you do"
                                  << QStringList{"on this computer only",
                                                 "Undo",
                                                 "twice",
                                                 "stops filing",
                                                 "by hand",
                                                 "suggests a rule",
                                                 "Add Rule",
                                                 "“Always Leave This Alone”",
                                                 "Settings › Learned",
                                                 "remove",
                                                 "reset",
                                                 "switch learning off",
                                                 "Nothing is sent anywhere"};
        // The link scheme is written without a hyphen and the command with one, so neither phrase
        // can stand in for the other. Neighbouring string literals without a comma between them
        // join into one phrase, as in “list setups, preview, tidy, undo and search history”;
        // adding a comma there would turn it into two.
        QTest::newRow("outside the app")
            << "File manager, links and terminal"
            << QStringList{"In your file manager, right-click a folder and choose Tidy "
                           "with Sorvane File",
                           "For links",
                           "sorvanefiles://preview?profile=Downloads",
                           "one click",
                           "never change files by themselves",
                           "terminal",
                           "sorvane-files",
                           "list setups, preview, tidy, "
                           "undo and search history",
                           "“sorvane-files help”"};
        QTest::newRow("permissions") << "Folder permissions"
                                     << QStringList{"read and change", "check the folder’s permissions",
                                                    "Properties", "“ls -ld”", "read-only"};
    }
    void eachTopicStatesItsFactsInOrder() {
        QFETCH(QString, title);
        QFETCH(QStringList, facts);
        const QString text = HelpContent::topic(title)->text;
        // Marks where the next search begins. It only moves forward, which turns a list of phrases
        // into a check of their order.
        qsizetype from = 0;
        for (const QString& fact : facts) {
            const qsizetype at = text.indexOf(fact, from);
            // indexOf gives -1 both when a phrase is absent and when it occurs only before the
            // previous match, so the message has to name both causes.
            QVERIFY2(at >= 0, qPrintable(title + ": “" + fact + "” missing or out of order"));
            // Moves past the whole match, so phrases cannot overlap. If “Tidy” is found at 100,
            // the next search starts at 104, and “Undo Tidy” must begin there or later.
            from = at + fact.size();
        }
    }

    void textsNameNothingOfAnotherSystemAndSplitParagraphsCleanly() {
        // These are matched as plain, case-sensitive parts of the text, not as whole words. “Mac”
        // would therefore also reject “Machine”, and “Dock” would reject “Docker”, which matters
        // when new help text is written.
        const QStringList foreign{"Finder",       "Mac",       "iCloud",      "menu bar",
                                  "menu-bar",     "Shortcuts", "⌘",           "System Settings",
                                  "Applications", "Dock",      "Quick Action"};
        for (const HelpTopic& t : HelpContent::topics()) {
            for (const QString& word : foreign)
                QVERIFY2(!t.text.contains(word) && !t.title.contains(word),
                         qPrintable(t.title + ": " + word));
            // Two line breaks in a row make one blank line between paragraphs and are allowed; a
            // third would leave an empty paragraph. Breaks at either end would show as a gap above
            // or below the text.
            QVERIFY2(!t.text.contains("\n\n\n") && !t.text.startsWith('\n') && !t.text.endsWith('\n'),
                     qPrintable(t.title));
            // Catches spaces left before a line break and doubled spaces, which easily slip in
            // where a long text is joined from several string literals.
            QVERIFY2(!t.text.contains(" \n") && !t.text.contains("  "), qPrintable(t.title));
            // Help texts use typographic quotes and apostrophes, so both straight forms are
            // refused, even in an example of a command.
            QVERIFY2(!t.text.contains('\'') && !t.text.contains('"'),
                     qPrintable(t.title + ": straight quote"));
        }
    }

    void listModelServesTheTable() {
        HelpTopicList list;
        // The tester checks the model's answers for consistency when it is built and again on the
        // model's signals, and reports a breach as a failure of this test. It is declared after
        // the list, so it is destroyed before the model it watches.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // What the list view shows, row by row, through the model's own roles.
        const QStringList titles = {"Getting started",
                                    "Rules",
                                    "Automatic tidying",
                                    "Undo and History",
                                    "Duplicates",
                                    "What’s never touched",
                                    "Learning from what you do",
                                    "Updates",
                                    "File manager, links and terminal",
                                    HelpContent::kPermissionsTitle};
        // QCOMPARE wants the same type on both sides, hence the cast from Qt's size type to the
        // int of rowCount. The counts must agree before the loop, which uses the row as an index
        // into titles.
        QCOMPARE(list.rowCount(), int(titles.size()));
        const QHash<int, QByteArray> roles = list.roleNames();
        // Role numbers are looked up by name, as a QML view would do, so the test does not depend
        // on their values. A name that is not in the hash would come back as 0, which is
        // Qt::DisplayRole.
        const int titleRole = roles.key("title"), symbolRole = roles.key("symbol"),
                  textRole = roles.key("text");
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex index = list.index(row);
            QCOMPARE(list.data(index, titleRole).toString(), titles[row]);
            QVERIFY(!list.data(index, symbolRole).toString().isEmpty());
            // The lower bound only shows that real text arrives through this role; the wording is
            // checked by the tests above.
            QVERIFY(list.data(index, textRole).toString().size() > 40);
        }
        QCOMPARE(list.data(list.index(1), symbolRole).toString(), QString("list.bullet.rectangle"));
        // Rows count from zero, so the eighth title has index 7. An unknown title gives -1.
        QCOMPARE(list.indexOf("Updates"), 7);
        QCOMPARE(list.indexOf("Nothing"), -1);
        QCOMPARE(list.titleAt(0), QString("Getting started"));
        // A row past the end gives an empty string and, below, an unknown title gives an empty
        // map, so callers can ask without checking first.
        QCOMPARE(list.titleAt(99), QString());
        QCOMPARE(list.topic("Rules")["symbol"].toString(), QString("list.bullet.rectangle"));
        QVERIFY(list.topic("Nothing").isEmpty());
    }
};

QTEST_GUILESS_MAIN(HelpTopicsTest)
#include "HelpTopicsTest.moc"
