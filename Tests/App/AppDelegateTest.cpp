// Finishing the launch and routing what reaches the app from outside: launch requests,
// the file manager's entry, notification answers.

#include "AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ServiceEntry.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeColorScheme.h"
#include "ports/fakes/FakeWorkspace.h"
#include "theme/Appearance.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace sorv::app;

namespace {
// The order of the members matters: services refer to the fakes, the model to the services and the
// delegate to nearly everything, so each is built after what it uses and destroyed before it.
struct World {
    QTemporaryDir data;
    FakeWorkspace workspace;
    FakeAppIdentity identity;
    FakeColorScheme desktop;
    AppServices services{workspace, identity};
    AppModel model{services, data.filePath("Sorvane Files")};
    Appearance appearance{desktop, QPalette(Qt::white)};
    AppDelegate delegate{model, identity, appearance, workspace};
};
} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT
  private slots:
    void finishingTheLaunch() {
        // A fresh world for each value, since finishing the launch changes the delegate for good.
        // Notification actions are registered only for an installed app, while the rest of the
        // launch goes the same way in both cases.
        for (bool installed : {false, true}) {
            World w;
            w.identity.installed = installed;
            w.delegate.didFinishLaunching("Dark");
            QVERIFY(w.appearance.dark());
            QCOMPARE(w.delegate.notificationActionsRegistered(), installed);
            QVERIFY(w.delegate.hasFinishedLaunching());
            QVERIFY(w.model.startupError().isEmpty());
        }
    }

    void requestsWaitForTheLaunchAndKeepTheirOrder() {
        World w;
        QTemporaryDir home;
        // Both requests arrive before the launch is finished. The first names a folder that does
        // not exist and must end in an alert; the second has no arguments and only brings the
        // window forward.
        w.delegate.handle({{"--tidy-folder", "/no/such/folder"}, "/", {}}, true);
        w.delegate.handle({{}, "/", {}}, true);
        // Runs the event loop for a moment, so a request that was wrongly delivered early would
        // show up in the two checks below.
        QTest::qWait(50);
        QVERIFY(w.model.alert().isEmpty());
        QCOMPARE(w.workspace.shown, 0);
        w.delegate.didFinishLaunching({});
        QTRY_COMPARE(w.model.alert(), QString("Choose a folder in your file manager first."));
        // The alert brings the window forward, and so does starting the app again.
        QTRY_COMPARE(w.workspace.shown, 2);
    }

    void theFileManagersEntryTakesOnlyAFolderFirst_data() {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<int>("folder"); // index into the selection, -1 for none
        QTest::newRow("a folder") << QStringList{"dir"} << 0;
        QTest::newRow("a link to a folder") << QStringList{"link-to-dir"} << 0;
        QTest::newRow("a folder, then a file") << QStringList{"dir", "file.txt"} << 0;
        // Only the first entry counts: the folder in second place is not searched for, so the
        // result is -1.
        QTest::newRow("a file, then a folder") << QStringList{"file.txt", "dir"} << -1;
        QTest::newRow("a link to nowhere") << QStringList{"dangling"} << -1;
        QTest::newRow("missing") << QStringList{"gone"} << -1;
        QTest::newRow("nothing") << QStringList{} << -1;
    }
    void theFileManagersEntryTakesOnlyAFolderFirst() {
        QFETCH(QStringList, selection);
        QFETCH(int, folder);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("dir");
        QFile file(dir.filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(dir.filePath("dir"), dir.filePath("link-to-dir")));
        // "gone" is never created. It serves both as the target of the dangling link and as the
        // missing entry of the selection.
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
        QStringList paths;
        for (const QString& name : selection)
            paths.append(dir.filePath(name));
        const auto found = service::folderOf(paths);
        // Expects the path as it was selected: for "link-to-dir" that is the link's own path and
        // not the folder it points to.
        QCOMPARE(found, folder < 0 ? std::nullopt : std::optional<QString>(paths[folder]));

        World w;
        service::tidyFolder(paths, w.model);
        // An alert appears exactly when no folder was found, so a selection that can't be used is
        // answered and not silently dropped.
        QCOMPARE(w.model.alert().isEmpty(), folder >= 0);
    }

    void notificationAnswers() {
        World w;
        // Clicking the notification brings the window and, for a run, History.
        w.delegate.notificationResponse("default", std::nullopt);
        QCOMPARE(w.workspace.shown, 1);
        // Without a run id there is nothing to show in History, so the selection stays as it was.
        QCOMPARE(w.model.selectionKind(), AppModel::NoSelection);
        w.delegate.notificationResponse("default", QString("4F0E5B1C-3A2D-4E5F-8A9B-0C1D2E3F4A5B"));
        QCOMPARE(w.workspace.shown, 2);
        QCOMPARE(w.model.selectionKind(), AppModel::HistorySelection);
        // Undo without a run, and anything else, do nothing.
        w.model.select(AppModel::NoSelection);
        // The window count stays at 2 after both answers, so neither of them brings the window
        // forward.
        w.delegate.notificationResponse("UNDO", std::nullopt);
        w.delegate.notificationResponse("dismissed", QString("4F0E5B1C-3A2D-4E5F-8A9B-0C1D2E3F4A5B"));
        QCOMPARE(w.workspace.shown, 2);
        QCOMPARE(w.model.selectionKind(), AppModel::NoSelection);
    }
};

QTEST_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
