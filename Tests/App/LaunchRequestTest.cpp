// What a launch asks for, and the message that carries it to the running instance.

#include "AppTestSupport.h"

#include "app/LaunchRequest.h"

#include <QtEndian>
#include <QtTest>

using namespace sorv::app;

// Lets an optional list of strings serve as a test data column and be fetched again by QFETCH.
Q_DECLARE_METATYPE(std::optional<QStringList>)

class LaunchRequestTest : public QObject {
    Q_OBJECT
  private slots:
    // A message is a four-byte big-endian length followed by the body, and the length leaves out
    // its own four bytes: a body of 100 bytes makes a message of 104. decode() takes the body
    // alone, hence mid(4).
    void aMessageCarriesTheRequestWhole() {
        // The values hold a space, a letter outside ASCII and quotation marks that JSON has to
        // escape, so a slip in encoding would show in the comparison.
        const LaunchRequest request{
            {"sorvanefiles://preview?profile=Downloads", "a b/c", "--tidy-folder", "é"},
            "/home/someone/Mail \"box\"",
            "token-1"};
        const QByteArray message = request.encode();
        QCOMPARE(qFromBigEndian<quint32>(message.constData()), quint32(message.size() - 4));
        QCOMPARE(LaunchRequest::decode(message.mid(4)), std::optional<LaunchRequest>(request));
    }

    // A body is taken whole or refused whole. The token may be absent, but an unknown key, a
    // missing list, a value of the wrong type or a relative folder refuses it.
    void onlyTheKnownShapeIsTaken_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::newRow("whole") << QByteArray(
                                      R"({"arguments":["x"],"workingFolder":"/tmp","activationToken":""})")
                               << true;
        QTest::newRow("no token") << QByteArray(R"({"arguments":[],"workingFolder":"/"})") << true;
        QTest::newRow("another key") << QByteArray(R"({"arguments":[],"workingFolder":"/","run":"tidy"})")
                                     << false;
        QTest::newRow("an argument not text")
            << QByteArray(R"({"arguments":[1],"workingFolder":"/"})") << false;
        QTest::newRow("no arguments") << QByteArray(R"({"workingFolder":"/"})") << false;
        QTest::newRow("relative folder") << QByteArray(R"({"arguments":[],"workingFolder":"tmp"})") << false;
        QTest::newRow("not an object") << QByteArray(R"(["x"])") << false;
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << false;
        // The filler alone is kMaxBytes long, so the JSON around it takes the body over the limit.
        // Its shape is otherwise valid, which leaves size as the only ground for refusal.
        QTest::newRow("too big") << (QByteArray(R"({"arguments":[")") +
                                     QByteArray(LaunchRequest::kMaxBytes, 'a') +
                                     QByteArray(R"("],"workingFolder":"/"})"))
                                 << false;
    }
    void onlyTheKnownShapeIsTaken() {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QCOMPARE(LaunchRequest::decode(body).has_value(), taken);
    }

    // The optional tells two cases apart: no value means the launch did not ask to tidy a
    // selection, while an empty list means it asked and named nothing.
    void argumentsBecomeLinksFilesAndTheFileManagersSelection_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<std::optional<QStringList>>("tidyFolder");
        const auto file = [](const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
        QTest::newRow("a link") << QStringList{"sorvanefiles://tidy?path=~/Desktop"}
                                << QList<QUrl>{QUrl("sorvanefiles://tidy?path=~/Desktop")}
                                << std::optional<QStringList>();
        // With the launch folder /home/u/Downloads, "../Other" comes out as /home/u/Other, with
        // the dots resolved; the absolute path stays as it is.
        QTest::newRow("paths, relative to the launch's folder")
            << QStringList{"Rules.sorvrules", "/srv/Shared", "../Other"}
            << QList<QUrl>{file("/home/u/Downloads/Rules.sorvrules"), file("/srv/Shared"),
                           file("/home/u/Other")}
            << std::optional<QStringList>();
        // The link's %20 is decoded to a space, so the result equals the URL made from the plain
        // path.
        QTest::newRow("a file link") << QStringList{"file:///home/u/My%20Folder"}
                                     << QList<QUrl>{file("/home/u/My Folder")}
                                     << std::optional<QStringList>();
        // A colon in the text is not enough to make an argument a link.
        QTest::newRow("a name with a colon is a path")
            << QStringList{"10:30 notes"} << QList<QUrl>{file("/home/u/Downloads/10:30 notes")}
            << std::optional<QStringList>();
        QTest::newRow("options are passed over")
            << QStringList{"--verbose", "-x"} << QList<QUrl>{} << std::optional<QStringList>();
        // After the option, relative paths, file links and absolute paths all become local paths
        // in the selection, and none is also reported as a URL.
        QTest::newRow("the file manager's selection")
            << QStringList{"--tidy-folder", "Photos", "file:///srv/Shared", "/tmp/x"} << QList<QUrl>{}
            << std::optional<QStringList>(QStringList{"/home/u/Downloads/Photos", "/srv/Shared", "/tmp/x"});
        QTest::newRow("an empty selection")
            << QStringList{"--tidy-folder"} << QList<QUrl>{} << std::optional<QStringList>(QStringList{});
    }
    void argumentsBecomeLinksFilesAndTheFileManagersSelection() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QUrl>, urls);
        QFETCH(std::optional<QStringList>, tidyFolder);
        // The launch folder is the base for the relative arguments in the rows; the token is left
        // empty.
        const LaunchActions actions = LaunchActions::from({arguments, "/home/u/Downloads", {}});
        QCOMPARE(actions.urls, urls);
        QCOMPARE(actions.tidyFolder, tidyFolder);
    }
};

QTEST_GUILESS_MAIN(LaunchRequestTest)
#include "LaunchRequestTest.moc"
