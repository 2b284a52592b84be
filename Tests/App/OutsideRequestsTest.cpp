// What other programs, web pages and downloaded files can hand the app: rule files (a
// downloaded file's rules never run unseen; a FIFO named like one is never waited on),
// floods of links (one preview working, repeats filtered), and a folder sent while a
// finished run is showing.

#include "TempModel.h"

#include "model/BuiltInRules.h"
#include "model/RuleFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace sorv;
using namespace sorv::app;
using sorv::app::test::TempModel;

namespace {

QString makeFolder(const QString& name, const QStringList& files = {}) {
    const QString path = QDir::home().filePath(name);
    QDir().mkpath(path);
    for (const QString& f : files) {
        QFile file(path + "/" + f);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return path;
}

Profile setupFor(const QString& path, const std::string& name) {
    Profile p = BuiltInRules::recommendedProfile(path.toStdString());
    p.name = name;
    p.options.leaveRecentDays = 0;
    return p;
}

RuleAction action(ActionKind kind, const std::string& value) {
    RuleAction a;
    a.kind = kind;
    a.value = value;
    return a;
}

// A rule file with one rule that moves PDFs and one that sends installers to the Trash,
// both switched on.
QString ruleFile(const QString& name) {
    Rule move = BuiltInRules::examples().front();
    move.name = "File the PDFs";
    move.enabled = true;
    move.actions = {action(ActionKind::move, "PDFs")};
    Rule trash = move;
    trash.id = Uuid::random();
    trash.name = "Old installers";
    trash.actions = {action(ActionKind::trash, "")};
    const QString path = QDir::home().filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(RuleFile({move, trash}, std::nullopt).encoded()));
    return path;
}

} // namespace

class OutsideRequestsTest : public QObject {
    Q_OBJECT
  private slots:
    void importedRulesNeverRunUnseen_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("switchedOn");
        QTest::newRow("a setup that tidies by itself gets them switched off") << 0 << false;
        QTest::newRow("a setup tidied by hand keeps them as the file has them") << 1 << true;
    }
    void importedRulesNeverRunUnseen() {
        QFETCH(int, chosen);
        QFETCH(bool, switchedOn);
        TempModel t;
        Profile watched = setupFor(makeFolder("Watched"), "Watched");
        watched.automation.watch = true;
        t.model->save(watched);
        t.model->save(setupFor(makeFolder("ByHand"), "ByHand"));
        t.dialogs.importAnswer = chosen;
        t.model->openFile(QUrl::fromLocalFile(ruleFile("Shared.sorvrules")));
        t.tasks.runAll();
        QCOMPARE(t.dialogs.questions.size(), size_t(1));
        const QString text = t.dialogs.questions.back().informative;
        QVERIFY2(text.contains("In “Watched”, which tidies by itself, they go in switched off"),
                 qPrintable(text));
        QVERIFY2(text.contains("“Old installers” moves items to the Trash."), qPrintable(text));
        const Profile after = *t.model->profile(t.model->profiles()[size_t(chosen)].id);
        QCOMPARE(after.rules[0].name, std::string("File the PDFs"));
        QCOMPARE(after.rules[1].name, std::string("Old installers"));
        QCOMPARE(after.rules[0].enabled, switchedOn);
        QCOMPARE(after.rules[1].enabled, switchedOn);
    }

    void aFifoNamedLikeARuleFileIsNeverWaitedOn() {
        TempModel t;
        t.tasks.runAll(); // start-up's own work
        t.model->save(setupFor(makeFolder("Target"), "Target"));
        const QString fifo = QDir::home().filePath("Trap.sorvrules");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        t.model->openFile(QUrl::fromLocalFile(fifo));
        QCOMPARE(t.tasks.pending.size(), size_t(1)); // nothing read on the main thread
        // No writer ever comes: a blocking open would hang here.
        t.tasks.runAll();
        QCOMPARE(t.model->alert(), QString::fromUtf8(RuleFile::ImportError::notARuleFile().what()));
        QVERIFY(t.dialogs.questions.empty());
    }

    void aFloodOfLinksLeavesOnePreviewWorking() {
        TempModel t;
        t.tasks.runAll(); // start-up's own work
        QList<QUrl> links;
        for (int i = 0; i < 40; ++i)
            links.append(QUrl("sorvanefiles://preview?path=" +
                              QString::fromLatin1(QUrl::toPercentEncoding(
                                  makeFolder(QString("Flood %1").arg(i), {"a.pdf"})))));
        // Each link twice in one go: the repeat is filtered although others came between.
        for (int round = 0; round < 2; ++round)
            for (const QUrl& link : links)
                t.model->handle(link);
        QCOMPARE(t.tasks.pending.size(), size_t(links.size()));
        QVERIFY(t.model->preview());
        QCOMPARE(t.model->preview()->profileName(), QString("Flood 39"));
        // The superseded previews stop before doing any work; only the last makes a plan.
        t.tasks.runAll();
        QVERIFY(t.model->preview()->hasPlan());
        QCOMPARE(t.model->preview()->itemCount(), 1);
    }

    void aFolderSentWhileAFinishedRunShowsIsKept() {
        TempModel t;
        const QString stuff = makeFolder("Stuff", {"a.pdf"});
        Profile first = setupFor(makeFolder("First", {"b.pdf"}), "First");
        t.model->save(first);
        t.model->startPreviewOf(QString::fromStdString(first.id.text()));
        t.tasks.runAll();
        t.model->executePreview("Tidying First");
        t.tasks.runAll();
        QVERIFY(t.model->run() && !t.model->runInProgress());
        // The run's "Done" page is up when the folder arrives.
        t.model->handle(QUrl::fromLocalFile(stuff));
        t.tasks.runAll();
        QVERIFY(t.model->preview());
        QCOMPARE(t.model->preview()->profileName(), QString("Stuff"));
        // Closing the run's page leaves the new preview to show.
        t.model->setRun(nullptr);
        QVERIFY(t.model->preview());
        QVERIFY(t.model->preview()->hasPlan());
    }
};

QTEST_MAIN(OutsideRequestsTest)
#include "OutsideRequestsTest.moc"
