// The sidebar's actions: the "Tidied …" line, reordering by drag as the model's move,
// the row menu, "Add Folder…" and the welcome view's buttons.

#include "TempModel.h"

#include "model/PreviewState.h"
#include "viewmodels/SidebarActions.h"

#include "model/BuiltInRules.h"

#include <QDir>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;

namespace {
// Makes a folder of this name inside one temporary folder in the home and returns its path. The
// temporary folder is static, so it lasts for the whole process and the same name gives the same
// path again, which the check on the revealed folder relies on.
QString homeFolder(const QString& name) {
    static QTemporaryDir home(QDir::homePath() + QStringLiteral("/sidebar-XXXXXX"));
    const QString path = home.filePath(name);
    QDir().mkpath(path);
    return path;
}
// Keeps the model's own order, so that the joined names can be compared with a row such as "B A
// C".
QStringList names(const AppModel& model) {
    QStringList out;
    for (const Profile& p : model.profiles())
        out.append(QString::fromStdString(p.name));
    return out;
}
} // namespace

// Calls SidebarActions as the view would and reads the effect back from the model, or from the
// file manager and dialogs of TempModel, which record what was asked of them.
class SidebarTest : public QObject {
    Q_OBJECT
  private slots:
    // A null date stands for "never tidied" and gives no text. With a real date only the start is
    // checked, because the rest may depend on the clock.
    void aSetupNeverTidiedHasNoTidiedLine() {
        QVERIFY(SidebarActions::tidiedLine(QDateTime()).isEmpty());
        QVERIFY(
            SidebarActions::tidiedLine(QDateTime::currentDateTime()).startsWith(QStringLiteral("Tidied ")));
    }

    // `to` is the index the row ends up at, not the gap it is dropped into. From A B C, 0 to 1
    // gives B A C and 0 to 2 gives B C A. An index meaning "insert before" would have to be one
    // higher for downward drags, and these rows would catch a mix-up.
    void dragsBecomeTheModelsMove_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        QTest::newRow("down by one") << 0 << 1 << "B A C";
        QTest::newRow("up by one") << 2 << 1 << "A C B";
        QTest::newRow("to the end") << 0 << 2 << "B C A";
        QTest::newRow("to the top") << 2 << 0 << "C A B";
        QTest::newRow("onto itself") << 1 << 1 << "A B C";
    }
    void dragsBecomeTheModelsMove() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        TempModel world;
        world.tasks.runAll();
        // New setups go to the end of the list, so saving in this order gives the starting order A
        // B C.
        for (const char* name : {"A", "B", "C"}) {
            Profile p = BuiltInRules::recommendedProfile(homeFolder(name).toStdString());
            p.name = name;
            world.model->save(p);
        }
        SidebarActions(*world.model).moveRow(from, to);
        QCOMPARE(names(*world.model).join(' '), order);
        // Stored: the next start lists the same order.
        QCOMPARE(names(*world.relaunch()).join(' '), order);
    }

    void theRowMenuPreviewsRevealsAndRemoves() {
        TempModel world;
        world.tasks.runAll();
        Profile a = BuiltInRules::recommendedProfile(homeFolder("Menu A").toStdString());
        Profile b = BuiltInRules::recommendedProfile(homeFolder("Menu B").toStdString());
        world.model->save(a);
        world.model->save(b);
        // A is selected while the menu is used on B, so an action that took the selected row
        // instead of the given id would be noticed.
        world.model->select(AppModel::ProfileSelection, QString::fromStdString(a.id.text()));
        SidebarActions sidebar(*world.model);
        const QString bId = QString::fromStdString(b.id.text());

        sidebar.preview(bId);
        QVERIFY(world.model->preview());
        QCOMPARE(world.model->preview()->profileId(), bId);
        QCOMPARE(world.model->preview()->runTrigger(), RunTrigger::manual);
        QVERIFY(!world.model->preview()->isTemporary() && !world.model->preview()->fromOutside());
        // A preview from the menu leaves the selection on A.
        QCOMPARE(world.model->selectedProfileId(), QString::fromStdString(a.id.text()));

        sidebar.reveal(bId);
        QCOMPARE(world.fileManager.revealed, QStringList{homeFolder("Menu B")});

        sidebar.remove(bId);
        QCOMPARE(world.model->profiles().size(), size_t(1));
    }

    // The first call finds no folder chosen, which counts as a cancel: the question was asked, but
    // no setup was made. The later calls both answer with the same folder.
    void addFolderAsksAndACancelDoesNothing() {
        TempModel world;
        world.tasks.runAll();
        SidebarActions sidebar(*world.model);
        sidebar.addFolder();
        QCOMPARE(world.dialogs.folderPrompts,
                 std::vector<QString>{QStringLiteral("Choose|Choose a folder to tidy")});
        QVERIFY(world.model->profiles().empty());

        world.dialogs.folderAnswer = homeFolder("Chosen");
        sidebar.addFolder();
        QCOMPARE(world.model->profiles().size(), size_t(1));
        QVERIFY(world.model->preview());
        QCOMPARE(world.model->selectionKind(), AppModel::ProfileSelection);

        // The same folder again: selected, no new preview.
        world.model->setPreview(nullptr);
        // The preview was cleared just before, so one opened by this call would show. The folder
        // already has a setup, so the count stays at one.
        sidebar.addFolder();
        QCOMPARE(world.model->profiles().size(), size_t(1));
        QVERIFY(!world.model->preview());
    }

    void theWelcomeButtonsAddFoldersOfTheHome() {
        TempModel world;
        world.tasks.runAll();
        // The action is given a bare name and looks for it in the home, so the folder has to exist
        // there first.
        QDir::home().mkpath(QStringLiteral("Desktop"));
        SidebarActions(*world.model).addHomeFolder(QStringLiteral("Desktop"));
        QCOMPARE(world.model->profiles().size(), size_t(1));
        QCOMPARE(QString::fromStdString(world.model->profiles().front().sourceURL()),
                 QDir::home().filePath(QStringLiteral("Desktop")));
    }
};

QTEST_MAIN(SidebarTest)
#include "SidebarTest.moc"
