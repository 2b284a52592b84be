/*
 * Tests the editing of an ignore list at two levels. The free functions in ignorelist are checked
 * as plain text rules through data tables, with no model involved. IgnoreListEditor is then driven
 * against a temporary model and a fake path chooser, where each call takes the current entries and
 * hands back the resulting ones. Results are compared both with what the editor returns and with
 * what the engine's store holds.
 */
#include "TempModel.h"

#include "ports/fakes/FakePathChooser.h"
#include "viewmodels/IgnoreListEditor.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/IgnoreList.h"
#include "values/PathText.h"

#include <QtTest>

using namespace sorv;
using namespace sorv::app;

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. stored() sits outside the slots, so it is a plain
// helper.
class IgnoreListEditorTest : public QObject {
    Q_OBJECT

    static QStringList stored(AppModel& model) {
        // Reads the engine's store directly instead of going through editor.load(), so a write is
        // confirmed independently of the editor. It dereferences engine(), so the model must have
        // one.
        QStringList out;
        for (const auto& e : model.engine()->store().ignoreList().entries)
            out.append(QString::fromStdString(e));
        return out;
    }

  private slots:
    // fieldAfter is the text left in the input field: empty after a successful add, otherwise
    // exactly what was typed. For example, " *.psd" against an existing "*.psd" is refused as a
    // duplicate and keeps its leading space.
    void addTrimsBlanksAndRefusesExactDuplicates_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("fieldAfter");
        QTest::addColumn<bool>("changed");
        const QStringList one{"*.psd"};
        QTest::newRow("new pattern") << QStringList{} << "*.psd" << one << "" << true;
        QTest::newRow("blanks around") << QStringList{} << " \t*.psd\t " << one << "" << true;
        QTest::newRow("only blanks") << QStringList{} << " \t " << QStringList{} << " \t " << false;
        QTest::newRow("empty") << QStringList{} << "" << QStringList{} << "" << false;
        QTest::newRow("same text stays in the field") << one << "*.psd" << one << "*.psd" << false;
        QTest::newRow("same text after trimming") << one << " *.psd" << one << " *.psd" << false;
        QTest::newRow("other letter case is another entry")
            << one << "*.PSD" << QStringList{"*.psd", "*.PSD"} << "" << true;
        // Trimming covers spaces and tabs but not line breaks, so "a\n" is stored with its break
        // intact.
        QTest::newRow("line breaks are not trimmed") << QStringList{} << "a\n"
                                                     << QStringList{"a\n"} << "" << true;
    }
    void addTrimsBlanksAndRefusesExactDuplicates() {
        QFETCH(QStringList, entries);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        QFETCH(QString, fieldAfter);
        QFETCH(bool, changed);
        const auto edit = ignorelist::add(entries, typed);
        QCOMPARE(edit.entries, after);
        QCOMPARE(edit.newEntry, fieldAfter);
        QCOMPARE(edit.changed, changed);
        // canAdd looks at the typed text alone. For a duplicate "*.psd" it is true although add()
        // reports no change.
        QCOMPARE(ignorelist::canAdd(typed), !ignorelist::trimBlanks(typed).isEmpty());
    }

    void rowsShowSymbolAndTildeForm_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absolute inside home") << "/home/u/Projects/Keep"
                                              << "folder"
                                              << "~/Projects/Keep";
        QTest::newRow("home itself") << "/home/u"
                                     << "folder"
                                     << "~";
        QTest::newRow("typed with a tilde") << "~/Keep"
                                            << "folder"
                                            << "~/Keep";
        // Shares the leading characters "/home/u" but is a different directory. Matching on the
        // bare prefix would wrongly show "~2/Keep", so the match has to end at a path separator.
        QTest::newRow("a neighbour of home") << "/home/u2/Keep"
                                             << "folder"
                                             << "/home/u2/Keep";
        QTest::newRow("outside home") << "/mnt/backup"
                                      << "folder"
                                      << "/mnt/backup";
        QTest::newRow("name pattern") << "*.sketch"
                                      << "textformat"
                                      << "*.sketch";
        // Without a leading slash or tilde the entry counts as a name pattern, so it is neither
        // shortened nor given the folder symbol.
        QTest::newRow("pattern naming home") << "home/u"
                                             << "textformat"
                                             << "home/u";
    }
    void rowsShowSymbolAndTildeForm() {
        QFETCH(QString, entry);
        QFETCH(QString, symbol);
        QFETCH(QString, shown);
        QCOMPARE(ignorelist::symbol(entry), symbol);
        QCOMPARE(ignorelist::display(entry, "/home/u"), shown);
        // A trailing slash on the home path must not alter the result.
        QCOMPARE(ignorelist::display(entry, "/home/u/"), shown);
    }

    void removeLabelNamesTheEntry() {
        QCOMPARE(ignorelist::removeLabel("~/Keep"), QString("Remove “~/Keep” from the ignore list"));
    }

    void addAndRemoveAreStoredAtOnce() {
        test::TempModel t;
        FakePathChooser chooser;
        IgnoreListEditor editor(*t.model, chooser);
        QCOMPARE(editor.load(), QStringList{});
        QVariantMap r = editor.add({}, " Keep* ");
        QCOMPARE(r["entries"].toStringList(), QStringList{"Keep*"});
        QCOMPARE(stored(*t.model), QStringList{"Keep*"});
        r = editor.add(r["entries"].toStringList(), "*.iso");
        // The extra parentheses keep the comma inside the braces from being read as a macro
        // argument separator.
        QCOMPARE(editor.load(), (QStringList{"Keep*", "*.iso"}));
        QCOMPARE(editor.remove(editor.load(), "Keep*"), QStringList{"*.iso"});
        QCOMPARE(stored(*t.model), QStringList{"*.iso"});
    }

    void chosenItemsAreAppendedInTildeFormEvenTwice() {
        test::TempModel t;
        FakePathChooser chooser;
        IgnoreListEditor editor(*t.model, chooser);
        const QString home = QString::fromStdString(path::homeDirectory());
        // Set after the editor is built, so the editor must use this very chooser and not a copy.
        // Answers are used up in order: two folders, one file, then nullopt for a cancelled
        // choice.
        chooser.answers = {home + "/Projects", home + "/Projects", home + "/notes.txt", std::nullopt};
        QStringList entries = editor.choose({}, true);
        entries = editor.choose(entries, true);
        // Unlike add(), choose() does not refuse duplicates.
        QCOMPARE(entries, (QStringList{"~/Projects", "~/Projects"}));
        entries = editor.choose(entries, false);
        QCOMPARE(chooser.folderAsked, 2);
        QCOMPARE(chooser.fileAsked, 1);
        QCOMPARE(stored(*t.model), (QStringList{"~/Projects", "~/Projects", "~/notes.txt"}));

        // A cancelled choice returns the entries unchanged and leaves the store at three.
        QCOMPARE(editor.choose(entries, true), entries);
        QCOMPARE(stored(*t.model).size(), 3);

        // Removal goes by text, so both equal entries disappear in one call.
        QCOMPARE(editor.remove(entries, "~/Projects"), QStringList{"~/notes.txt"});
        QCOMPARE(stored(*t.model), QStringList{"~/notes.txt"});
    }

    // With no engine, load() gives an empty list, while add() and choose() still return the
    // updated entries to the caller.
    void withoutAnEngineNothingIsReadOrStored() {
        test::TempModel t(test::TempModel::Engine::none);
        QVERIFY(!t.model->hasEngine());
        FakePathChooser chooser;
        chooser.answers = {QStringLiteral("/tmp/x")};
        IgnoreListEditor editor(*t.model, chooser);
        QCOMPARE(editor.load(), QStringList{});
        QCOMPARE(editor.add({}, "Keep*")["entries"].toStringList(), QStringList{"Keep*"});
        QCOMPARE(editor.choose({}, true), QStringList{"/tmp/x"});
    }
};

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(IgnoreListEditorTest)
#include "IgnoreListEditorTest.moc"
