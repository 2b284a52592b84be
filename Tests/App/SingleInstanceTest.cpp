// One instance per user: a real second launch of the app hands its request over and
// ends; what else arrives on the socket is refused.

#include "AppTestSupport.h"

#include "app/SingleInstance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace sorv::app;

// Lets a LaunchRequest travel inside a QVariant, which is how QSignalSpy keeps signal arguments
// and how the tests take them out again. It has to stand outside any namespace.
Q_DECLARE_METATYPE(sorv::app::LaunchRequest)

namespace {
// Senders that announce a 1,000-byte message, send its first byte and never the rest.
std::vector<std::unique_ptr<QLocalSocket>> stalledSenders(const SingleInstance& primary, int count) {
    std::vector<std::unique_ptr<QLocalSocket>> out;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(primary.socketPath());
        // A failed connection ends the loop early, so callers compare the size with the count they
        // asked for.
        if (!socket->waitForConnected(2000)) break;
        // 000003e8 is 1,000 as a big-endian length. With "{" sent, 999 bytes are still owed and
        // the reader can't finish.
        socket->write(QByteArray::fromHex("000003e8") + "{");
        socket->waitForBytesWritten(2000);
        // The sockets are handed back open: destroying one would close its connection and end the
        // stall.
        out.push_back(std::move(socket));
    }
    return out;
}
} // namespace

// Plays the first instance in this process: start() claims the place, listen() opens the socket,
// and received() reports each request that was accepted. On the socket a message is a four-byte
// big-endian length followed by a JSON body. The primary works from this thread's event loop, so
// the tests wait with calls that keep the loop running.
class SingleInstanceTest : public QObject {
    Q_OBJECT
  private slots:
    // Done before any spy is made, because QSignalSpy can only record argument types known at run
    // time.
    void initTestCase() { qRegisterMetaType<LaunchRequest>(); }

    void aSecondLaunchForwardsItsArgumentsAndFolder() {
        SingleInstance primary;
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        QVERIFY(primary.listen());
        QSignalSpy received(&primary, &SingleInstance::received);

        QTemporaryDir cwd;
        QProcess second;
        // The second launch gets a folder of its own. "Photos" is sent on as typed, so the
        // receiver needs this folder to know which one is meant.
        second.setWorkingDirectory(cwd.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_ACTIVATION_TOKEN", "token-7");
        second.setProcessEnvironment(env);
        // The instance answers from the event loop, so wait with it running.
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(test::appPath(),
                     {"sorvanefiles://preview?profile=Downloads", "Photos", "--tidy-folder", "a"});
        QVERIFY(finished.wait(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The process may end before its message has been read here, so the count is waited for.
        QTRY_COMPARE(received.count(), 1);
        const auto request = received.first().first().value<LaunchRequest>();
        QCOMPARE(request.arguments,
                 (QStringList{"sorvanefiles://preview?profile=Downloads", "Photos", "--tidy-folder", "a"}));
        // The folder arrives with links resolved, so the temporary path is resolved as well before
        // they are compared.
        QCOMPARE(request.workingFolder, QDir(cwd.path()).canonicalPath());
        QCOMPARE(request.activationToken, QString("token-7"));
    }

    // start() has claimed the place, but there is no socket yet. The second launch must neither
    // take the place nor give up in that gap, and must deliver its request once listen() is
    // called. Its empty argument list still counts as a request.
    void aLaunchWhileTheFirstIsStillStartingWaitsForIt() {
        SingleInstance primary;
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        QSignalSpy received(&primary, &SingleInstance::received);
        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(test::appPath(), {});
        QTest::qWait(700); // the first is not listening yet
        QVERIFY(primary.listen());
        QVERIFY(finished.wait(30000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().value<LaunchRequest>().arguments, QStringList{});
    }

    void malformedMessagesAreRefused_data() {
        QTest::addColumn<QByteArray>("message");
        // Puts the body's size in front of it: "hello" becomes 00 00 00 05 and its five letters.
        const auto framed = [](const QByteArray& body) {
            QByteArray length(4, '\0');
            qToBigEndian<quint32>(quint32(body.size()), length.data());
            return length + body;
        };
        // In this row and the next the length is right, so the refusal has to come from reading
        // the body.
        QTest::newRow("not JSON") << framed("hello");
        QTest::newRow("an unknown key") << framed(R"({"arguments":[],"workingFolder":"/","x":1})");
        // Announces 2,147,483,647 bytes and sends 64. The refusal has to come from the length
        // alone, without waiting for the rest.
        QTest::newRow("a length over the cap") << QByteArray::fromHex("7fffffff") + QByteArray(64, 'a');
        // The eight bytes past the stated length must sink the whole message; the part that fits
        // is not to be taken as a request.
        QTest::newRow("more than the length says")
            << framed(R"({"arguments":[],"workingFolder":"/"})") + QByteArray("trailing");
    }
    void malformedMessagesAreRefused() {
        QFETCH(QByteArray, message);
        SingleInstance primary;
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        QVERIFY(primary.listen());
        QSignalSpy received(&primary, &SingleInstance::received);
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(message);
        QVERIFY(socket.waitForBytesWritten(2000));
        // Waits for the primary to hang up. Only then does a count of zero mean refused rather
        // than not yet read.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);
    }

    void theSocketLivesInAFolderOnlyTheUserCanEnter() {
        const QString folder = SingleInstance::privateFolder();
        QVERIFY(folder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        struct stat st {};
        // lstat() looks at the entry itself, so a link standing in for the folder would not pass
        // as the folder it points to.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        SingleInstance primary;
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        QVERIFY(primary.listen());
        QCOMPARE(::stat(QFile::encodeName(primary.socketPath()).constData(), &st), 0);
        // The mask leaves only the bits for group and others, which must all be off; the owner's
        // bits are not checked.
        QCOMPARE(st.st_mode & 077, mode_t(0));

        // A folder others may enter, or a link in its place, is not used.
        QTemporaryDir runtime;
        QVERIFY(QFile::link("/tmp", runtime.filePath("sorvane-files")));
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        // privateFolder() has to look at the new variable here, find the link under the name it
        // would use, and settle on a place outside this runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(!SingleInstance::privateFolder().startsWith(runtime.path()));
        // The folder found at the start lies directly in the former runtime folder, so its parent
        // is what the later tests need back.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QFileInfo(folder).path()));
    }

    // Without a runtime folder the name with the user's id in the temporary folder is tried. It is
    // already there and open to all, so privateFolder() has to report it through its argument and
    // move on to the cache folder.
    void withoutARuntimeFolderAnotherUserCannotTakeThePlace() {
        // The environment comes back however the test ends.
        struct Restore {
            QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), tmp = qgetenv("TMPDIR");
            ~Restore() {
                qputenv("XDG_RUNTIME_DIR", runtime);
                // An empty value is taken as "was not set", so the variable is removed rather than
                // left behind empty.
                if (tmp.isEmpty())
                    qunsetenv("TMPDIR");
                else
                    qputenv("TMPDIR", tmp);
            }
        } restore;
        QTemporaryDir shared;
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        // Someone else made the per-user name in the shared temporary folder first.
        const QString taken = shared.filePath(QString("sorvane-files-%1").arg(getuid()));
        QVERIFY(QDir().mkdir(taken));
        ::chmod(QFile::encodeName(taken).constData(), 0777);
        // Only root can give a folder away. For an ordinary user it stays their own, and its mode
        // of 0777 has to be reason enough to refuse it.
        if (getuid() == 0) QCOMPARE(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        QString refused;
        const QString folder = SingleInstance::privateFolder(&refused);
        QCOMPARE(refused, taken);
        QVERIFY2(folder.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + "/"), qPrintable(folder));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // The app still starts there and takes requests.
        SingleInstance primary;
        // Known as soon as the object is made, before start().
        QCOMPARE(primary.refusedFolder(), taken);
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        QVERIFY(primary.listen());
        QVERIFY(primary.socketPath().startsWith(folder + "/"));
        QSignalSpy received(&primary, &SingleInstance::received);
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(LaunchRequest{{"sorvanefiles://open"}, "/", {}}.encode());
        QTRY_COMPARE(received.count(), 1);
    }

    void aSlowSenderIsCutOffAndOnlyAFewAreReadAtOnce() {
        SingleInstance primary;
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        // Set before listen(), so that it holds from the first connection on.
        primary.setDeadline(300);
        QVERIFY(primary.listen());
        QSignalSpy received(&primary, &SingleInstance::received);
        // Three more than are read at once, so the last three get their turn only when earlier
        // ones run out of time.
        const auto stalled = stalledSenders(primary, SingleInstance::kMaxReading + 3);
        QCOMPARE(int(stalled.size()), SingleInstance::kMaxReading + 3);
        // Each is closed once its deadline has passed: the ones waiting too, in turn.
        for (auto& socket : stalled)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(received.count(), 0);
        // A sender that finishes in time is still heard.
        const QByteArray message = LaunchRequest{{"sorvanefiles://open"}, "/", {}}.encode();
        QLocalSocket good;
        good.connectToServer(primary.socketPath());
        QVERIFY(good.waitForConnected(2000));
        // This also shows that the senders cut off have given back their places; if they still
        // counted, this one would never be read.
        good.write(message);
        QTRY_COMPARE(received.count(), 1);
    }

    void readsNoMoreThanAFewConnectionsAtOnce() {
        SingleInstance primary;
        QCOMPARE(primary.start({}), SingleInstance::Role::primary);
        // A minute is far longer than the test takes, so no stalled sender is cut off and a place
        // can only come free through abort() below.
        primary.setDeadline(60000);
        QVERIFY(primary.listen());
        QSignalSpy received(&primary, &SingleInstance::received);
        const auto stalled = stalledSenders(primary, SingleInstance::kMaxReading);
        QCOMPARE(int(stalled.size()), SingleInstance::kMaxReading);
        // Gives the primary time to take up all the stalled senders, so that they hold every place
        // before the next one connects.
        QTest::qWait(200);
        // The next one waits its turn...
        QLocalSocket waiting;
        waiting.connectToServer(primary.socketPath());
        // Connecting works even now: the limit is on reading, not on connections.
        QVERIFY(waiting.waitForConnected(2000));
        waiting.write(LaunchRequest{{"sorvanefiles://open"}, "/", {}}.encode());
        QTest::qWait(300);
        QCOMPARE(received.count(), 0);
        // ...and is read once one of those has gone.
        stalled.front()->abort();
        QTRY_COMPARE(received.count(), 1);
    }
};

// No windows are needed, but the sockets and spies do need the event loop of a core application.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
