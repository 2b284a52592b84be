// Notifications through a stand-in notification server on the test's private session bus:
// what is sent, which actions are offered, which answers are believed, and an Undo chosen
// in a notification putting the run back.

#include "ports/linux/FreedesktopNotifications.h"

#ifndef Q_MOC_RUN // moc cannot read the C++20 standard headers these bring in
#include "app/AppDelegate.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Automation.h"
#include "model/BuiltInRules.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeColorScheme.h"
#include "ports/fakes/FakeWorkspace.h"
#include "theme/Appearance.h"
#endif

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace sorv::app;

namespace {

// Exercises the notification client over a real session bus against an in-process server that
// records what it is sent and emits replies on demand. Posts and replies cross the bus
// asynchronously, so the tests wait for recorded calls or open notifications before going on. A
// server has to own the service name before a test posts to it, and gives out ids in posting order
// from a fixed start. The last test joins the client to a model and a delegate, so an answer
// travels from the bus through the delegate to the files on disk.
struct Call {
    QString appName, icon, summary, body;
    QStringList actions;
    QVariantMap hints;
};

// A notification server on a connection of its own, as the desktop's would be.
class StandInServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // A named connection is separate from the shared sessionBus() one, so the client sees this
    // server as a different sender.
    StandInServer(QStringList capabilities, const QString& connectionName)
        : m_capabilities(std::move(capabilities)),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
        // The object is registered before the service name is claimed, so whoever finds the name
        // also finds the object.
        m_bus.registerObject("/org/freedesktop/Notifications", this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        m_owns = m_bus.registerService("org.freedesktop.Notifications");
    }
    // Gives the name up so that the next test's server can own it, and so that the test without a
    // server really finds none.
    ~StandInServer() override {
        m_bus.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus(m_bus.name());
    }
    bool owns() const { return m_owns; }
    void invoke(uint id, const QString& key) { emit ActionInvoked(id, key); }
    void close(uint id) { emit NotificationClosed(id, 2); }

    QList<Call> calls;

  public slots:
    QStringList GetCapabilities() {
        ++capabilityQuestions;
        return m_capabilities;
    }
    // Qt derives the D-Bus signature, susssasa{sv}i, from these parameter types; changing one
    // would stop the client's call from matching. The unnamed uint and int are accepted but not
    // recorded.
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        calls.append({appName, icon, summary, body, actions, hints});
        return m_nextId++;
    }

  signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

  public:
    // Lets a test tell a remembered answer from a repeated question.
    int capabilityQuestions = 0;

  private:
    QStringList m_capabilities;
    QDBusConnection m_bus;
    bool m_owns = false;
    // Tests that use ids 7 and 8 rely on this start value and on the order of their posts.
    uint m_nextId = 7;
};

using Response = QPair<QString, QString>;

// Flattens recorded signals into comparable pairs of action key and run id, with "-" for an absent
// run, so a default action without a run becomes {"default", "-"}.
QList<Response> responses(QSignalSpy& spy) {
    QList<Response> out;
    for (const auto& args : spy) {
        const auto run = args.at(1).value<std::optional<QString>>();
        out.append({args.at(0).toString(), run.value_or("-")});
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class NotificationsTest : public QObject {
    Q_OBJECT
  private slots:
    // QSignalSpy keeps arguments as QVariants, so the optional type is registered before the first
    // spy is made.
    void initTestCase() { qRegisterMetaType<std::optional<QString>>(); }

    void actionsAndEscaping_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("offersUndo");
        QTest::addColumn<QStringList>("actions");
        // Actions alternate key and label: "UNDO" is what comes back in the signal, "Undo" is what
        // the user reads.
        const QStringList undo{"default", "Open", "UNDO", "Undo"}, open{"default", "Open"};
        QTest::newRow("actions, undo") << QStringList{"actions", "body"} << true << undo;
        QTest::newRow("actions, nothing to undo") << QStringList{"actions"} << false << open;
        // A server without the "actions" capability gets an empty list, even when an undo is on
        // offer.
        QTest::newRow("no actions") << QStringList{"body", "body-markup"} << true << QStringList{};
    }
    void actionsAndEscaping() {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, offersUndo);
        QFETCH(QStringList, actions);
        QCOMPARE(FreedesktopNotifications::actionsFor(capabilities, offersUndo), actions);
        // Quotes stay as they are, and the ampersand that an escaped bracket introduces must not
        // be escaped a second time.
        QCOMPARE(FreedesktopNotifications::escapeMarkup("Tom & Jerry <b>x</b> \"q\""),
                 QString("Tom &amp; Jerry &lt;b&gt;x&lt;/b&gt; \"q\""));
    }

    void postsAskTheCapabilitiesOnceAndEscapeBodiesForMarkup() {
        StandInServer server({"actions", "body", "body-markup"}, "server");
        QVERIFY(server.owns());
        FreedesktopNotifications notes(QDBusConnection::sessionBus(), "Sorvane File", "sorvane-files");
        notes.post("Tidied <Downloads>", "Sorted 2 items in R&D <b>", QString("RUN-1"));
        // Posted before the test first waits, so it may overlap the capability question raised by
        // the first post; the count must still be 1.
        notes.post("Sorvane File 2.0 is available", "Open Settings › General to download it.", std::nullopt);
        QTRY_COMPARE(server.calls.size(), 2);
        QCOMPARE(server.capabilityQuestions, 1);
        const Call& first = server.calls.at(0);
        QCOMPARE(first.appName, QString("Sorvane File"));
        QCOMPARE(first.icon, QString("sorvane-files"));
        QCOMPARE(first.summary, QString("Tidied <Downloads>")); // summaries are plain text
        QCOMPARE(first.body, QString("Sorted 2 items in R&amp;D &lt;b&gt;"));
        QCOMPARE(first.actions, (QStringList{"default", "Open", "UNDO", "Undo"}));
        QCOMPARE(first.hints.value("desktop-entry").toString(), QString("sorvane-files"));
        QCOMPARE(server.calls.at(1).actions, (QStringList{"default", "Open"}));
        // By now the capabilities have been answered, so this post covers reuse of the known
        // answer.
        notes.post("third", "plain", std::nullopt);
        QTRY_COMPARE(server.calls.size(), 3);
        QCOMPARE(server.capabilityQuestions, 1);
    }

    void onlyTheServerAndOnlyOurIdsAreBelieved() {
        StandInServer server({"actions"}, "server2");
        QVERIFY(server.owns());
        FreedesktopNotifications notes(QDBusConnection::sessionBus(), "Sorvane File", "sorvane-files");
        QSignalSpy spy(&notes, &Notifications::responded);
        notes.post("Tidied Downloads", "Sorted 1 item", QString("RUN-A")); // id 7
        notes.post("Downloads needs a look", "…", std::nullopt);           // id 8
        // The client learns an id from the reply to Notify. Signals sent before both replies are
        // in could be dismissed as unknown ids, whoever sent them.
        QTRY_COMPARE(notes.openCount(), 2);

        // Another program sends the same signal for our id: not believed.
        QDBusConnection forger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "forger");
        // Path, interface and member match the real signal, and id 7 is open with an undo, so the
        // sender is the one thing that sets it apart.
        auto forged = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                 "org.freedesktop.Notifications", "ActionInvoked");
        forged << uint(7) << QString("UNDO");
        QVERIFY(forger.send(forged));
        server.invoke(99, "UNDO"); // an id this process never posted
        server.invoke(8, "UNDO");  // a notice that offered no undo
        server.invoke(7, "UNDO");  // the real one
        server.invoke(8, "default");
        QTRY_COMPARE(spy.size(), 2);
        // The wait above ends as soon as two answers are in; this pause gives a wrongly accepted
        // extra one time to show up.
        QTest::qWait(100);
        QCOMPARE(responses(spy), (QList<Response>{{"UNDO", "RUN-A"}, {"default", "-"}}));

        // Closed notifications are forgotten.
        server.close(7);
        // Id 8 has been answered but not closed, so it still counts: an answer alone does not drop
        // an entry.
        QTRY_COMPARE(notes.openCount(), 1);
        server.invoke(7, "UNDO");
        QTest::qWait(100);
        QCOMPARE(spy.size(), 2);
        QDBusConnection::disconnectFromBus("forger");
    }

    void withoutAServerNothingIsShownAndNothingWaits() {
        FreedesktopNotifications notes(QDBusConnection::sessionBus(), "Sorvane File", "sorvane-files");
        QElapsedTimer timer;
        timer.start();
        notes.post("Tidied Downloads", "Sorted 1 item", QString("RUN-A"));
        // The post must return without blocking on a reply that nobody will send.
        QVERIFY(timer.elapsed() < 1000);
        QTest::qWait(200);
        QCOMPARE(notes.openCount(), 0);
        // A server that starts later gets the next notification.
        StandInServer server({"actions"}, "late");
        QVERIFY(server.owns());
        notes.post("Tidied Desktop", "Sorted 2 items", std::nullopt);
        // One call, for Desktop, shows that the earlier Downloads post was dropped and not kept
        // for later delivery.
        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.at(0).summary, QString("Tidied Desktop"));
    }

    void undoChosenInTheNotificationPutsTheRunBack() {
        StandInServer server({"actions", "body"}, "server-undo");
        QVERIFY(server.owns());
        FreedesktopNotifications notes(QDBusConnection::sessionBus(), "Sorvane File", "sorvane-files");
        QTemporaryDir root;
        FakeWorkspace workspace;
        FakeAppIdentity identity;
        identity.installed = true;
        FakeColorScheme desktop;
        AppServices services{workspace, identity, {&notes, nullptr, nullptr}};
        AppModel model(services, root.filePath("data"));
        Appearance appearance{desktop, QPalette(Qt::white)};
        // Locals are destroyed in reverse order, so the delegate goes before the model, workspace
        // and notifier it works with.
        AppDelegate delegate{model, identity, appearance, workspace};
        // Connects answers to the delegate; the UNDO sent below reaches the model by this route.
        delegate.answerNotificationsFrom(notes);

        const QString downloads = root.filePath("Downloads");
        QVERIFY(QDir().mkpath(downloads));
        QFile song(downloads + "/song.mp3");
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.write("x");
        song.close();
        sorv::Profile p = sorv::BuiltInRules::recommendedProfile(downloads.toStdString());
        p.name = "Downloads";
        // The song was written moments ago, so both delays are zero to let it be tidied at once.
        p.options.leaveRecentDays = 0;
        p.automation.settleSeconds = 0;
        model.save(p);

        model.automation().autoTidy(p.id, sorv::RunTrigger::watch);
        // Waits for the background run itself; the notification still has to cross the bus, hence
        // the retrying check that follows.
        model.automation().waitForRuns();
        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.at(0).summary, QString("Tidied Downloads"));
        QCOMPARE(server.calls.at(0).actions, (QStringList{"default", "Open", "UNDO", "Undo"}));
        QVERIFY(!song.exists());
        QTRY_COMPARE(notes.openCount(), 1);
        // Taken before the undo, so the final check has the tidied run's id to compare with.
        const QString runID = model.lastUndoableRunID();
        QVERIFY(!runID.isEmpty());

        // Id 7 is the first post on this server, the one for the tidy above.
        server.invoke(7, "UNDO");
        QTRY_VERIFY_WITH_TIMEOUT(song.exists(), 10000);
        // The file can be back before the undo has finished, so the test also waits for the run to
        // end.
        QTRY_VERIFY(model.run() && !model.run()->inProgress());
        // Once undone, the tidy must no longer be the run that Undo would pick.
        QTRY_VERIFY(model.lastUndoableRunID() != runID);
    }
};

QTEST_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
