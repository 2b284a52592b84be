// The menu bar's commands: the Edit menu's Undo and Redo between text fields and tidies,
// and the commands that only change the selection.

#include "AppTestSupport.h"

#include "TempModel.h"
#include "viewmodels/MenuCommands.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace sorv::app;
using sorv::app::test::TempModel;
using Target = MenuCommands::UndoTarget;

// Routes an Undo either to a text field or to the latest tidy, first as a pure decision over flags
// and then through live Qt Quick items. The table passes plain booleans to static functions; the
// other tests build MenuCommands on a temporary model and read the effects back from the items or
// the model. Tests that need a model create their own, so no selection or undo state carries over.
Q_DECLARE_METATYPE(sorv::app::MenuCommands::UndoTarget)

class MenuCommandsTest : public QObject {
    Q_OBJECT
  private slots:
    void undoChoosesTypingFirstThenTheLatestTidy_data() {
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Target>("target");
        QTest::newRow("typing to undo, a tidy too") << true << true << true << true << Target::text;
        QTest::newRow("typing to undo") << true << true << false << true << Target::text;
        QTest::newRow("a field with nothing typed, a tidy") << true << false << true << true << Target::run;
        // The menu item stays enabled for a focused field even when Undo has no target: enabling
        // looks at text and run, while canUndo matters only to the choice of target.
        QTest::newRow("a field with nothing typed") << true << false << false << true << Target::nothing;
        QTest::newRow("no field, a tidy") << false << false << true << true << Target::run;
        QTest::newRow("no field, nothing") << false << false << false << false << Target::nothing;
    }
    void undoChoosesTypingFirstThenTheLatestTidy() {
        QFETCH(bool, text);
        QFETCH(bool, canUndo);
        QFETCH(bool, run);
        QFETCH(bool, enabled);
        QFETCH(Target, target);
        QCOMPARE(MenuCommands::undoEnabled(text, run), enabled);
        QCOMPARE(MenuCommands::undoTarget(text, canUndo, run), target);
    }

    void textFieldsAreRecognisedAndTheirTypingUndone() {
        TempModel world;
        AppModel& model = *world.model;
        MenuCommands commands(model);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The aliases expose the two editors as properties of the root; the plain Rectangle has
        // none and is found by objectName.
        component.setData("import QtQuick\nItem { property alias field: f; property alias area: a;"
                          " TextInput { id: f } TextEdit { id: a } Rectangle { objectName: \"plain\" } }",
                          QUrl());
        // create() hands ownership to the caller and returns null on a QML error. Declared after
        // the engine, the root is destroyed before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* field = root->property("field").value<QObject*>();
        auto* area = root->property("area").value<QObject*>();
        QVERIFY(MenuCommands::isTextEditor(field));
        QVERIFY(MenuCommands::isTextEditor(area));
        QVERIFY(!MenuCommands::isTextEditor(root->findChild<QObject*>("plain")));
        QVERIFY(!MenuCommands::isTextEditor(nullptr));
        // With no tidy in the fresh model, the passed item alone decides the result.
        QVERIFY(commands.undoEnabled(field));
        QVERIFY(!commands.undoEnabled(root.get()));

        QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 0), Q_ARG(QString, "typed"));
        // Confirms that the insert reached the field's own undo history, so the next undo takes
        // the text branch.
        QVERIFY(field->property("canUndo").toBool());
        commands.undo(field);
        QCOMPARE(field->property("text").toString(), QString());
        commands.redo(field);
        QCOMPARE(field->property("text").toString(), QString("typed"));
        // Nothing typed to undo and no tidy: nothing happens.
        commands.undo(area);
        QCOMPARE(area->property("text").toString(), QString());
    }

    void selectionCommands() {
        TempModel world;
        AppModel& model = *world.model;
        MenuCommands commands(model);
        commands.showHistory();
        QCOMPARE(model.selectionKind(), AppModel::HistorySelection);
        commands.findDuplicates();
        // Differs from the kind set just before, so the comparison passes only if this command
        // moved the selection.
        QCOMPARE(model.selectionKind(), AppModel::DuplicatesSelection);
        commands.showHelp();
        QCOMPARE(model.selectionKind(), AppModel::HelpSelection);
        // Previewing needs a selected setup: with Help selected nothing happens.
        commands.previewSelectedFolder();
        QCOMPARE(model.selectionKind(), AppModel::HelpSelection);
        commands.setAutomationPaused(true);
        QVERIFY(model.automationPaused());
        QCOMPARE(world.workspace.shown, 0); // no command brings the window forward
    }
};

// The test class sits in a .cpp, so its moc code has to be included after the definition.
QTEST_MAIN(MenuCommandsTest)
#include "MenuCommandsTest.moc"
