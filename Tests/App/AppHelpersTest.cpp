// How progress is thinned before it reaches the main thread, and how the app writes
// byte counts, dates and paths.
#include "model/Formatting.h"
#include "model/ProgressThrottle.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace sorv;
using namespace sorv::app;

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row, reading the columns with QFETCH.
class AppHelpersTest : public QObject {
    Q_OBJECT

  private slots:
    void thinsEvenReports_data();
    void thinsEvenReports();
    void bytesInTheFileStyle_data();
    void bytesInTheFileStyle();
    void tildeOnlyOnAPathBoundary_data();
    void tildeOnlyOnAPathBoundary();
    void outsideTextIsIsolatedWithItsFormatCharactersVisible_data();
    void outsideTextIsIsolatedWithItsFormatCharactersVisible();
    void datesInTheUsersLocale();
    void autostartExecIsQuoted_data();
    void autostartExecIsQuoted();
    void autostartEntryIsWrittenOnlyWhenInstalled();
    void autostartEntryReadsAsTheDesktopReadsIt_data();
    void autostartEntryReadsAsTheDesktopReadsIt();
};

// The limit is one report per 0.08 s plus the first and the last. For 0.5 s that is 0.5 / 0.08 = 6
// whole intervals and 2 more, so 8; for 2 s it is 25 and 2, so 27.
void AppHelpersTest::thinsEvenReports_data() {
    QTest::addColumn<int>("reports");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("most");
    QTest::newRow("1,000 in 0.5 s") << 1000 << 0.5 << 8;
    QTest::newRow("2,000 in 2 s") << 2000 << 2.0 << 27;
    QTest::newRow("10 in 10 s: every one") << 10 << 10.0 << 10;
    QTest::newRow("1 report") << 1 << 0.0 << 1;
}

void AppHelpersTest::thinsEvenReports() {
    QFETCH(int, reports);
    QFETCH(double, seconds);
    QFETCH(int, most);
    std::chrono::steady_clock::time_point now{};
    // The throttle reads the time from this lambda, which captures now by reference. The loop
    // moves the time itself, so ten seconds of reports are tested without waiting.
    ProgressThrottle throttle(std::chrono::duration<double>(0.08), [&] { return now; });
    // 1,000 reports in 0.5 s are 0.5 ms apart, so about 160 of them fall into one interval of 0.08
    // s.
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds / reports));
    int passed = 0;
    bool firstPassed = false, lastPassed = false;
    for (int done = 1; done <= reports; ++done) {
        const bool pass = throttle.pass(done, reports);
        passed += pass ? 1 : 0;
        if (done == 1) firstPassed = pass;
        if (done == reports) lastPassed = pass;
        now += step;
    }
    QVERIFY(firstPassed);
    // The last report has to pass even when it comes right after another one, or the display would
    // stop short of the total.
    QVERIFY(lastPassed);
    QVERIFY2(passed <= most, qPrintable(QString::number(passed)));
    // These reports are 1 s apart, far more than the interval, so thinning must not drop a single
    // one.
    if (reports == 10) QCOMPARE(passed, 10);
}

// Units are decimal, with 1 KB being 1,000 bytes. KB are whole numbers, MB have up to one decimal
// and GB up to two, and trailing zeros are dropped.
void AppHelpersTest::bytesInTheFileStyle_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "Zero KB";
    QTest::newRow("one byte") << qint64(1) << "1 byte";
    QTest::newRow("bytes") << qint64(999) << "999 bytes";
    QTest::newRow("1 KB") << qint64(1000) << "1 KB";
    QTest::newRow("KB round") << qint64(12499) << "12 KB";
    // 999.999 KB rounds to 1000 KB, which has to move up a unit and not be shown with four digits.
    QTest::newRow("KB carries into MB") << qint64(999999) << "1 MB";
    QTest::newRow("MB one decimal") << qint64(1234567) << "1.2 MB";
    QTest::newRow("MB whole") << qint64(5000000) << "5 MB";
    QTest::newRow("GB two decimals") << qint64(1234567890) << "1.23 GB";
    QTest::newRow("GB trailing zero dropped") << qint64(1200000000) << "1.2 GB";
    QTest::newRow("TB") << qint64(3500000000000) << "3.5 TB";
}

void AppHelpersTest::bytesInTheFileStyle() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(fmt::bytesFileStyle(bytes), text);
}

void AppHelpersTest::tildeOnlyOnAPathBoundary_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("text");
    QTest::newRow("home itself") << "/home/u"
                                 << "/home/u"
                                 << "~";
    QTest::newRow("inside") << "/home/u/Downloads"
                            << "/home/u"
                            << "~/Downloads";
    // "/home/u" is also the beginning of "/home/u2", so comparing prefixes alone would wrongly
    // give "~2/Downloads".
    QTest::newRow("a longer name") << "/home/u2/Downloads"
                                   << "/home/u"
                                   << "/home/u2/Downloads";
    QTest::newRow("home with a slash") << "/home/u/a"
                                       << "/home/u/"
                                       << "~/a";
    QTest::newRow("outside") << "/tmp/x"
                             << "/home/u"
                             << "/tmp/x";
    // Every absolute path lies below "/", so with such a home the tilde would say nothing and the
    // path stays as it is.
    QTest::newRow("home is the root") << "/tmp"
                                      << "/"
                                      << "/tmp";
}

void AppHelpersTest::tildeOnlyOnAPathBoundary() {
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, text);
    QCOMPARE(fmt::tilde(path, home), text);
}

void AppHelpersTest::outsideTextIsIsolatedWithItsFormatCharactersVisible_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // First strong isolate and pop directional isolate. Between them a right-to-left name can't
    // reorder the text around it.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    QTest::newRow("plain") << "report.pdf" << fsi + "report.pdf" + pdi;
    QTest::newRow("right-to-left script stays")
        << QString::fromUtf8("تقرير.pdf") << fsi + QString::fromUtf8("تقرير.pdf") + pdi;
    // Left raw, the override would display the end backwards, so that an .exe reads as
    // "evilexe.txt". Written out as an escape it has no effect.
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("evil\u202etxt.exe") << fsi + "evil\\u202etxt.exe" + pdi;
    // A raw U+2069 inside the name would end the isolate early and let the rest of the name affect
    // its surroundings.
    QTest::newRow("an isolate cannot close ours")
        << QString::fromUtf8("a\u2069b\u2066c") << fsi + "a\\u2069b\\u2066c" + pdi;
    QTest::newRow("marks and zero width") << QString::fromUtf8("a\u200eb\u200fc\u200bd\ufeffe\u061cf")
                                          << fsi + "a\\u200eb\\u200fc\\u200bd\\ufeffe\\u061cf" + pdi;
    QTest::newRow("a new line cannot forge a row") << "a\nb\tc" << fsi + "a\\x0ab\\x09c" + pdi;
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << fsi + "a\\u2028b" + pdi;
    // Empty text stays empty, without the two isolate characters, so a check for emptiness still
    // works on the result.
    QTest::newRow("empty") << ""
                           << "";
}

void AppHelpersTest::outsideTextIsIsolatedWithItsFormatCharactersVisible() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(fmt::shown(text), shown);
}

void AppHelpersTest::datesInTheUsersLocale() {
    // en_US, UTC (the test world's locale and zone).
    const DateTime date = *DateTime::fromIso8601("2026-12-01T17:50:00Z");
    // The en_US locale data puts a narrow no-break space before PM, so an ordinary space would not
    // compare equal.
    const QString nnbsp = QString(QChar(0x202F));
    QCOMPARE(fmt::shortTime(date), QStringLiteral("5:50") + nnbsp + QStringLiteral("PM"));
    QCOMPARE(fmt::relativeDateTime(date), QStringLiteral("Dec 1, 2026, 5:50") + nnbsp + QStringLiteral("PM"));
    const DateTime now = DateTime::now();
    QVERIFY(fmt::relativeDateTime(now).startsWith(QStringLiteral("Today, ")));
    QVERIFY(fmt::relativeDateTime(now.adding(-86400)).startsWith(QStringLiteral("Yesterday, ")));
    // 17:50 and 6 hours is 23:50 on the same day; 7 hours gives 00:50 on the next one. Less than
    // 24 hours apart is therefore not enough to be the same day.
    QVERIFY(fmt::isSameDay(date, date.adding(6 * 3600)));
    QVERIFY(!fmt::isSameDay(date, date.adding(7 * 3600)));
}

// Two layers of escaping apply. Inside quotes a special character gets a backslash, and then the
// desktop file's own string rules double each backslash. Percent signs are doubled as well,
// because a single one starts a field code.
void AppHelpersTest::autostartExecIsQuoted_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/SorvaneFiles"
                           << "/usr/bin/SorvaneFiles";
    QTest::newRow("a space") << "/opt/Sorvane File/SorvaneFiles"
                             << "\"/opt/Sorvane File/SorvaneFiles\"";
    // The quote becomes \" in the first layer and \\" in the second, so the entry holds two
    // backslashes before it.
    QTest::newRow("a quote") << "/opt/a\"b/app"
                             << "\"/opt/a\\\\\"b/app\"";
    QTest::newRow("a dollar") << "/opt/$HOME/app"
                              << "\"/opt/\\\\$HOME/app\"";
    // A percent sign alone needs no quotes, only doubling.
    QTest::newRow("a percent") << "/opt/100%/app"
                               << "/opt/100%%/app";
    QTest::newRow("a percent field code") << "/opt/%U/app"
                                          << "/opt/%%U/app";
    // One backslash becomes two and then four, the most that one character grows to in these rows.
    QTest::newRow("a backslash") << "/opt/a\\b/app"
                                 << "\"/opt/a\\\\\\\\b/app\"";
    QTest::newRow("a backtick") << "/opt/`id`/app"
                                << "\"/opt/\\\\`id\\\\`/app\"";
    QTest::newRow("space and percent") << "/opt/My 50%/app"
                                       << "\"/opt/My 50%%/app\"";
}

void AppHelpersTest::autostartExecIsQuoted() {
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(XdgAutostart::execValue(program), exec);
}

void AppHelpersTest::autostartEntryIsWrittenOnlyWhenInstalled() {
    FakeAppIdentity identity;
    XdgAutostart item(identity, QStringLiteral("/opt/Sorvane File/SorvaneFiles"));
    QVERIFY(
        item.entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/")));
    // The refusal comes back as text for the user, and an empty optional means success.
    // isEnabled() confirms that the refused call left no entry behind.
    QCOMPARE(item.setEnabled(true),
             std::optional<QString>(QStringLiteral("Sorvane File runs from a build folder")));
    QVERIFY(!item.isEnabled());
    // Changed after the item was built: the item has to ask the identity on each call and not
    // remember the first answer.
    identity.installed = true;
    QCOMPARE(item.setEnabled(true), std::nullopt);
    QVERIFY(item.isEnabled());
    QFile entry(item.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The newlines on both sides make sure that the whole line matches, so nothing may follow the
    // closing quote.
    QVERIFY(entry.readAll().contains("\nExec=\"/opt/Sorvane File/SorvaneFiles\"\n"));
    QCOMPARE(item.setEnabled(false), std::nullopt);
    QVERIFY(!item.isEnabled());
}

// An entry counts as enabled unless a key in its main group switches it off, either Hidden=true or
// GNOME's own key set to false.
void AppHelpersTest::autostartEntryReadsAsTheDesktopReadsIt_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("enabled");
    const QByteArray head = "[Desktop Entry]\nType=Application\nExec=SorvaneFiles\n";
    QTest::newRow("as written") << head + "X-GNOME-Autostart-enabled=true\n" << true;
    QTest::newRow("no switches") << head << true;
    QTest::newRow("hidden") << head + "Hidden=true\n" << false;
    QTest::newRow("hidden, spaced") << head + "Hidden = true\n" << false;
    QTest::newRow("hidden false") << head + "Hidden=false\n" << true;
    QTest::newRow("GNOME's switch off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
    // When a key is repeated, the later line decides.
    QTest::newRow("switched off, then on again") << head + "Hidden=true\nHidden=false\n" << true;
    // Keys after another group header belong to that group and say nothing about the entry itself.
    QTest::newRow("in another group") << head + "[Desktop Action x]\nHidden=true\n" << true;
    QTest::newRow("a comment") << head + "# Hidden=true\n" << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void AppHelpersTest::autostartEntryReadsAsTheDesktopReadsIt() {
    QFETCH(QByteArray, entry);
    QFETCH(bool, enabled);
    FakeAppIdentity identity;
    XdgAutostart item(identity, QStringLiteral("/usr/bin/SorvaneFiles"));
    // The file is written directly, without setEnabled(), so the autostart folder may not exist
    // yet.
    QVERIFY(QDir().mkpath(QFileInfo(item.entryPath()).absolutePath()));
    QFile file(item.entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(entry);
    file.close();
    QCOMPARE(item.isEnabled(), enabled);
    QVERIFY(file.remove());
    // A missing file means disabled, while the empty file in the last row means enabled: the
    // existence of the file is what turns the entry on.
    QVERIFY(!item.isEnabled());
}

QTEST_MAIN(AppHelpersTest)
#include "AppHelpersTest.moc"
