// Folders dropped onto the main window.

#include "TempModel.h"

#include "model/PreviewState.h"
#include "viewmodels/WindowDrop.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;

namespace {
// A folder of the test's home, where a user's folders are.
QString homeFolder(const QString& name) {
    // Made at the first call and removed when the program ends, so all tests share it.
    static QTemporaryDir home(QDir::homePath() + QStringLiteral("/drop-XXXXXX"));
    const QString path = home.filePath(name);
    // Clears what an earlier call left under the name. The folder itself is not created; callers
    // do that.
    QDir(path).removeRecursively();
    return path;
}
} // namespace

class WindowDropTest : public QObject {
    Q_OBJECT
  private slots:
    // `what` chooses the address to drop, `added` tells whether a setup and its preview should
    // come of it.
    void onlyLocalFoldersBecomeSetups_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("added");
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("a link to a folder") << "link" << true;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("a path that is gone") << "gone" << false;
        QTest::newRow("a web address with a folder's path") << "web" << false;
    }
    void onlyLocalFoldersBecomeSetups() {
        QFETCH(QString, what);
        QFETCH(bool, added);
        TempModel world;
        world.tasks.runAll();
        const QString folder = homeFolder("Dropped " + what);
        // Every row gets the folder, a file in it and a link to it, under a name of its own: the
        // row "link" drops "Dropped link link", which leads to "Dropped link".
        QDir().mkpath(folder);
        QFile(folder + "/file.txt").open(QIODevice::WriteOnly);
        QFile::link(folder, folder + " link");
        // The web address carries the path of a folder that does exist, so only its not being a
        // local file can rule it out.
        const QUrl url = what == "folder" ? QUrl::fromLocalFile(folder)
                         : what == "link" ? QUrl::fromLocalFile(folder + " link")
                         : what == "file" ? QUrl::fromLocalFile(folder + "/file.txt")
                         : what == "gone" ? QUrl::fromLocalFile(folder + "/gone")
                                          : QUrl(QStringLiteral("https://example.org") + folder);
        WindowDrop drop(*world.model);
        // `accepts` turns away only the web address. A file or a missing path passes it and is
        // then left out by `drop`, without an alert.
        QCOMPARE(WindowDrop::accepts({url}), what != "web");
        drop.drop({url});
        QCOMPARE(world.model->profiles().size(), size_t(added ? 1 : 0));
        QCOMPARE(world.model->preview() != nullptr, added);
        QVERIFY(world.model->alert().isEmpty());
    }

    // The setups keep the order of the drop, so "Three" is last in the list and holds both the
    // selection and the preview.
    void severalFoldersAreAddedInTurnAndTheLastStays() {
        TempModel world;
        world.tasks.runAll();
        QList<QUrl> urls;
        for (const char* name : {"One", "Two", "Three"}) {
            const QString path = homeFolder(name);
            QDir().mkpath(path);
            urls.append(QUrl::fromLocalFile(path));
        }
        WindowDrop(*world.model).drop(urls);
        QCOMPARE(world.model->profiles().size(), size_t(3));
        QCOMPARE(QString::fromStdString(world.model->preview()->profile().sourceURL()),
                 urls.last().toLocalFile());
        QCOMPARE(world.model->selectionKind(), AppModel::ProfileSelection);
        QCOMPARE(world.model->selectedProfileId(),
                 QString::fromStdString(world.model->profiles().back().id.text()));

        // Dropped again: selected, no new preview.
        world.model->setPreview(nullptr);
        // With the preview cleared, one found afterwards could only come from this drop. The first
        // folder is used because the last is still selected, so the selection has to move.
        WindowDrop(*world.model).drop({urls.first()});
        QCOMPARE(world.model->profiles().size(), size_t(3));
        QVERIFY(!world.model->preview());
        QCOMPARE(world.model->selectedProfileId(),
                 QString::fromStdString(world.model->profiles().front().id.text()));
    }

    // Unlike a file or a missing path, which are passed over silently, the root folder is a local
    // folder and its refusal is told to the user.
    void aProtectedFolderIsRefusedInTheAlert() {
        TempModel world;
        world.tasks.runAll();
        WindowDrop(*world.model).drop({QUrl::fromLocalFile(QStringLiteral("/"))});
        QVERIFY(world.model->profiles().empty());
        QVERIFY(!world.model->alert().isEmpty());
    }
};

QTEST_MAIN(WindowDropTest)
#include "WindowDropTest.moc"
