// Which appearance the app takes: the variable, the desktop portal (a stand-in on the
// test's private bus), the starting palette.

#include "AppTestSupport.h"

#include "ports/fakes/FakeColorScheme.h"
#include "ports/linux/PortalColorScheme.h"
#include "theme/Appearance.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QtTest>

using namespace sorv::app;
using Scheme = std::optional<ColorScheme>;

// Checks how the dark or light choice is made and when it reaches the application. The first and
// last tests put PortalColorScheme on a bus with and without a portal answering. The table tests
// check the two parsers alone. The other two drive Appearance from FakeColorScheme, where a
// desktop change is applied a little later, so tests poll for it, while an override takes effect
// inside the call.
class AppearanceTest : public QObject {
    Q_OBJECT
  private slots:
    // First, before anything else in the process has used the bus's variant type.
    void theDesktopPortalIsAskedAndFollowedLive() {
        // The portal must be answering before PortalColorScheme asks. It starts at 1, which means
        // dark, and the answer arrives later, hence the polling.
        test::PortalStandIn portal(1);
        QVERIFY(portal.isReady());
        PortalColorScheme scheme;
        QTRY_COMPARE(scheme.preferred(), Scheme(ColorScheme::dark));
        // The palette is light, so the dark result can only come from the portal.
        Appearance appearance(scheme, QPalette(Qt::white));
        QVERIFY(appearance.dark());
        portal.setScheme(2);
        QTRY_VERIFY(!appearance.dark());
        portal.setScheme(1);
        QTRY_VERIFY(appearance.dark());
    }

    void overrideValues_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<Scheme>("scheme");
        QTest::newRow("dark") << QByteArray("dark") << Scheme(ColorScheme::dark);
        QTest::newRow("DARK") << QByteArray("DARK") << Scheme(ColorScheme::dark);
        QTest::newRow("Light") << QByteArray("Light") << Scheme(ColorScheme::light);
        QTest::newRow("empty") << QByteArray() << Scheme();
        // The value is not trimmed: case is forgiven, a leading space is not.
        QTest::newRow("padded") << QByteArray(" dark") << Scheme();
        QTest::newRow("other") << QByteArray("auto") << Scheme();
    }
    void overrideValues() {
        QFETCH(QByteArray, value);
        QFETCH(Scheme, scheme);
        QCOMPARE(Appearance::overrideFrom(value), scheme);
    }

    void portalValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Scheme>("scheme");
        const auto wrap = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        QTest::newRow("prefers dark") << QVariant(1u) << Scheme(ColorScheme::dark);
        QTest::newRow("prefers light") << QVariant(2u) << Scheme(ColorScheme::light);
        // Zero is an answer and means light. It differs from an empty result, which would leave
        // the choice to the starting palette.
        QTest::newRow("no preference") << QVariant(0u) << Scheme(ColorScheme::light);
        QTest::newRow("in a variant") << wrap(1u) << Scheme(ColorScheme::dark);
        // Wrappers are peeled off until a plain value is left, so the nesting depth does not
        // matter.
        QTest::newRow("in two variants") << wrap(wrap(1u)) << Scheme(ColorScheme::dark);
        QTest::newRow("a text") << QVariant("dark") << Scheme();
        QTest::newRow("nothing") << QVariant() << Scheme();
    }
    void portalValues() {
        QFETCH(QVariant, value);
        QFETCH(Scheme, scheme);
        QCOMPARE(PortalColorScheme::fromPortalValue(value), scheme);
    }

    void theVariableComesFirstThenTheDesktopThenThePalette() {
        FakeColorScheme desktop;
        Appearance appearance(desktop, QPalette(QColor(0x20, 0x20, 0x20)));
        QSignalSpy changed(&appearance, &Appearance::darkChanged);
        QVERIFY(appearance.dark()); // a dark starting palette, nothing else said
        desktop.set(ColorScheme::light);
        QTRY_VERIFY(!appearance.dark());
        appearance.applyOverride("DARK");
        QVERIFY(appearance.dark());
        desktop.set(ColorScheme::light); // the desktop no longer counts
        // Desktop changes are applied with a delay, so a wrong one would only show after a few
        // frames.
        QTest::qWait(3 * Appearance::kFrameMs);
        QVERIFY(appearance.dark());
        // An unknown word counts as no override, so the desktop's light returns.
        appearance.applyOverride("sepia"); // an unknown value changes nothing
        QVERIFY(!appearance.dark());
        // The three changes are the desktop to light, "DARK" to dark, and "sepia" back to light.
        // The repeated light from the desktop adds none.
        QCOMPARE(changed.count(), 3);
        // The standard controls follow.
        QCOMPARE(QGuiApplication::palette().color(QPalette::Highlight), QColor(0x6F, 0x3B, 0xFF));
        appearance.applyOverride("dark");
        QCOMPARE(QGuiApplication::palette().color(QPalette::Highlight), QColor(0xA8, 0x84, 0xFF));
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5);
    }

    void aBurstOfChangesIsAppliedOnceAtTheNewest() {
        FakeColorScheme desktop;
        desktop.scheme = ColorScheme::light;
        Appearance appearance(desktop, QPalette(QColor(0xf0, 0xf0, 0xf0)));
        // An empty value is no override, so the desktop decides. It comes before the spy, which
        // therefore counts only the burst.
        appearance.applyOverride({});
        QSignalSpy changed(&appearance, &Appearance::darkChanged);
        int installs = 0;
        // Every palette installed reaches the application as a change event.
        struct Counter : QObject {
            int* count;
            explicit Counter(int* c) : count(c) {}
            // A filter on the application object sees events for other objects too, hence the
            // check of the receiver. Returning false lets the event go on.
            bool eventFilter(QObject* o, QEvent* e) override {
                if (o == qApp && e->type() == QEvent::ApplicationPaletteChange) ++*count;
                return false;
            }
        } counter(&installs);
        qApp->installEventFilter(&counter);
        // The last pass, i = 499, sets light, so the dark set after the loop is the newest of 501
        // values. The event loop does not run in between.
        for (int i = 0; i < 500; ++i)
            desktop.set(i % 2 == 0 ? ColorScheme::dark : ColorScheme::light);
        desktop.set(ColorScheme::dark);
        QVERIFY2(!appearance.dark(), "nothing is applied while the burst lasts");
        QTRY_VERIFY(appearance.dark());
        // Gives a second, unwanted application time to show up before the counts are read.
        QTest::qWait(5 * Appearance::kFrameMs);
        QCOMPARE(changed.count(), 1);
        QVERIFY2(installs <= 1, qPrintable(QString::number(installs)));
        qApp->removeEventFilter(&counter);
    }

    void withoutAPortalNothingIsSaid() {
        PortalColorScheme scheme;
        // Silence cannot be polled for, so a fixed wait gives an answer time to arrive.
        QTest::qWait(300);
        QCOMPARE(scheme.preferred(), Scheme());
    }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
