// The tray menu as data: which items, in which order, for which values; and the tray
// lays it out again only when one of them changes.

#include "viewmodels/TrayMenu.h"

#include "AppTestSupport.h"

#include "app/TrayIcon.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeColorScheme.h"
#include "ports/fakes/FakeWorkspace.h"
#include "theme/Appearance.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace sorv::app;
using namespace sorv::app::traymenu;

// Lets Values travel as a test data column through addColumn and QFETCH. The macro has to stand
// outside every namespace, hence the full name.
Q_DECLARE_METATYPE(sorv::app::traymenu::Values)

namespace {
// One line per item: "text: …", "button: …", "[x] …" / "[ ] …", "---".
QStringList lines(const Values& v) {
    // Only kind, text and check state end up in a line. An item's action and argument are left
    // out, so itemsCarryWhatTheyActOn compares those on their own.
    QStringList out;
    for (const Item& item : items(v)) {
        switch (item.kind) {
        case Kind::separator:
            out << "---";
            break;
        case Kind::text:
            out << "text: " + item.text;
            break;
        case Kind::button:
            out << "button: " + item.text;
            break;
        case Kind::toggle:
            out << QString(item.checked ? "[x] " : "[ ] ") + item.text;
            break;
        }
    }
    return out;
}
// The end of the menu when nothing can be undone and tidying is not paused. A case with either of
// these writes its end out in full, since the undo button comes before the toggle and the toggle's
// mark changes.
const QStringList kTail{"[ ] Pause Automatic Tidying", "button: History & Undo…", "button: Open Sorvane File",
                        "---", "button: Quit Sorvane File"};
} // namespace

// The menu is tested on two levels. The first slots turn plain Values into items without a widget;
// the last one puts a TrayIcon on a real AppModel with fake ports and follows its QMenu through
// changes and clicks.
class TrayMenuTest : public QObject {
    Q_OBJECT
  private slots:
    void automationLine_data() {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        // Paused wins over the count: three folders give the same line as none. Otherwise 0 reads
        // as off, 1 takes the singular and 3 the plural.
        QTest::newRow("paused, nothing on") << true << 0 << "Automatic tidying is paused";
        QTest::newRow("paused, three on") << true << 3 << "Automatic tidying is paused";
        QTest::newRow("three") << false << 3 << "Automatic tidying is on for 3 folders";
        QTest::newRow("one") << false << 1 << "Automatic tidying is on for 1 folder";
        QTest::newRow("none") << false << 0 << "Automatic tidying is off";
    }
    void automationLine() {
        QFETCH(bool, paused);
        QFETCH(int, count);
        QFETCH(QString, line);
        // The namespace is needed because this slot has the same name and hides the function.
        QCOMPARE(traymenu::automationLine(paused, count), line);
    }

    void items_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<QStringList>("expected");
        Values empty;
        // Two separators follow each other because the list of setups between them is empty. With
        // the tail this makes eight lines.
        QTest::newRow("nothing yet") << empty
                                     << (QStringList{"text: Automatic tidying is off", "---", "---"} + kTail);
        Values full;
        full.lastResult = "Sorted 3 items in Downloads.";
        full.weekSummary = "This week: 12 items tidied";
        full.update = Values::Offer{"2.1", "https://example.org/get"};
        // One automated setup, yet the expected line says paused, because automationPaused is set
        // below.
        full.automatedSetups = 1;
        full.setups = {{"A", "Downloads"}, {"B", "Bills & Receipts"}};
        full.undoTitle = "Undo Tidy of “Downloads” (5:50 PM)";
        full.undoRunID = "RUN";
        full.automationPaused = true;
        // Setup names come wrapped in the invisible marks U+2068 and U+2069, which keep a name's
        // writing direction from affecting the text around it. The undo title is taken over as it
        // is.
        QTest::newRow("everything") << full
                                    << QStringList{"text: Sorted 3 items in Downloads.",
                                                   "text: This week: 12 items tidied",
                                                   "button: Sorvane File 2.1 is available…",
                                                   "text: Automatic tidying is paused",
                                                   "---",
                                                   "button: Preview & Tidy \u2068Downloads\u2069…",
                                                   "button: Preview & Tidy \u2068Bills & Receipts\u2069…",
                                                   "---",
                                                   "button: Undo Tidy of “Downloads” (5:50 PM)",
                                                   "[x] Pause Automatic Tidying",
                                                   "button: History & Undo…",
                                                   "button: Open Sorvane File",
                                                   "---",
                                                   "button: Quit Sorvane File"};
        // An offer with one of these addresses gives no update button, plain http included: the
        // menu equals the one without an offer. The https address above does give one.
        for (const char* url :
             {"http://example.org/get", "not a url", "javascript:alert(1)", "file:///etc/passwd"}) {
            Values offer;
            offer.update = Values::Offer{"2.1", url};
            QTest::newRow(url) << offer
                               << (QStringList{"text: Automatic tidying is off", "---", "---"} + kTail);
        }
    }
    void items() {
        QFETCH(Values, values);
        QFETCH(QStringList, expected);
        QCOMPARE(lines(values), expected);
    }

    void itemsCarryWhatTheyActOn() {
        // Fills setups, undo and update, because find below reads its result without checking for
        // the end: each action asked for must have an item.
        Values v;
        v.setups = {{"ID-1", "Downloads"}};
        v.undoTitle = "Undo Tidy";
        v.undoRunID = "RUN-9";
        v.update = Values::Offer{"2.0", "https://example.org/x"};
        const auto all = traymenu::items(v);
        const auto find = [&](Action a) {
            return *std::find_if(all.begin(), all.end(), [a](const Item& i) { return i.action == a; });
        };
        // The argument is the setup's ID, not the name shown in the menu.
        QCOMPARE(find(Action::preview).argument, QString("ID-1"));
        QCOMPARE(find(Action::undo).argument, QString("RUN-9"));
        QCOMPARE(find(Action::openUpdate).argument, QString("https://example.org/x"));
    }

    void theTrayRebuildsOnlyWhenAShownValueChanges() {
        // Locals are destroyed in reverse order, so the tray goes before the model it watches, and
        // the data folder goes last.
        QTemporaryDir data;
        FakeWorkspace workspace;
        FakeAppIdentity identity;
        FakeColorScheme desktop;
        AppServices services{workspace, identity};
        AppModel model{services, data.filePath("Sorvane Files")};
        Appearance appearance{desktop, QPalette(Qt::white)};
        TrayIcon tray(model, appearance, workspace);
        // The constructor lays the menu out once; the later counts build on this 1.
        QCOMPARE(tray.rebuilds(), 1);
        // One text, three separators, the toggle and three buttons, as in the "nothing yet" case.
        QCOMPARE(tray.menu().actions().size(), 8);
        model.setAlert("something"); // not shown in the menu
        model.setHistoryVersion(model.historyVersion() + 1);
        QCOMPARE(tray.rebuilds(), 1);
        model.setAutomationPaused(true);
        QCOMPARE(tray.rebuilds(), 2);
        model.setLastResult("Sorted 1 item in Downloads.");
        QCOMPARE(tray.rebuilds(), 3);
        // The same text again: what counts is whether the value differs, not that a setter was
        // called.
        model.setLastResult("Sorted 1 item in Downloads.");
        QCOMPARE(tray.rebuilds(), 3);
        sorv::Profile setup;
        // The "&" is there on purpose: in a QAction's text a single one marks a keyboard letter,
        // so it must be doubled to show.
        setup.name = "R&D";
        setup.sourcePath = data.path().toStdString();
        model.save(setup);
        QCOMPARE(tray.rebuilds(), 4);
        QStringList texts;
        for (QAction* a : tray.menu().actions())
            texts << a->text();
        // "&" kept, not a keyboard letter; the name isolated from the text around it.
        QVERIFY2(texts.contains("Preview && Tidy \u2068R&&D\u2069…"), qPrintable(texts.join("|")));
        // Looks the action up anew on each call, so no pointer is kept across a rebuild. The text
        // must be given as the QAction holds it, with "&&" for "&".
        const auto action = [&](const QString& text) {
            const auto all = tray.menu().actions();
            const auto found =
                std::find_if(all.begin(), all.end(), [&](QAction* a) { return a->text() == text; });
            return found == all.end() ? nullptr : *found;
        };
        QVERIFY(action("Pause Automatic Tidying")->isChecked());
        // The click reaches the model with a delay, so the next line waits for it while events
        // run.
        action("Pause Automatic Tidying")->trigger();
        QTRY_VERIFY(!model.automationPaused());
        QVERIFY(!action("Pause Automatic Tidying")->isChecked());

        // "History & Undo…" brings the window and selects History.
        action("History && Undo…")->trigger();
        QTRY_COMPARE(model.selectionKind(), AppModel::HistorySelection);
        QCOMPARE(workspace.shown, 2); // once for the alert above

        // How the menu looks with a setup and a last result, for a person to check.
        tray.menu().ensurePolished();
        // The menu has never been shown, so style and size must be applied by hand before grab can
        // draw it whole.
        tray.menu().adjustSize();
        const QPixmap shot = tray.menu().grab();
        // A loose lower bound, since the real size depends on the font and style in use.
        QVERIFY(shot.width() > 150 && shot.height() > 150);
        QVERIFY(shot.save(test::screenshotDir() + "/tray-menu.png"));
    }
};

QTEST_MAIN(TrayMenuTest)
#include "TrayMenuTest.moc"
