#include "AppTestSupport.h"

#include "theme/Theme.h"

#include <QtTest>

using namespace sorv::app;

class ThemeTest : public QObject {
    Q_OBJECT
  private slots:
    void adaptiveColoursIgnoreTheTopByte() {
        QCOMPARE(Theme::adaptive(0xFF6F3BFF, 0x00A884FF), Theme::adaptive(0x6F3BFF, 0xA884FF));
        QCOMPARE(Theme::accentColor().resolve(false), QColor(0x6F, 0x3B, 0xFF));
        QCOMPARE(Theme::accentColor().resolve(true), QColor(0xA8, 0x84, 0xFF));
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
