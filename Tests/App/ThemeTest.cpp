// The shared look's data: colours, kind colours, button opacities, logo choice, the
// heading fonts' folder rules, brand images and the tray icon.

#include "AppTestSupport.h"

#include "ports/fakes/FakeColorScheme.h"
#include "theme/BrandImages.h"
#include "theme/Fonts.h"
#include "theme/KindColors.h"
#include "theme/MenuBarIcon.h"
#include "theme/ResourceFolders.h"
#include "theme/Theme.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace sorv;
using namespace sorv::app;

namespace {
// QFile::copy refuses to overwrite, so a name can be used only once in a folder. The folder and
// its missing parents are made first. A QVERIFY that fails here leaves only this helper: the test
// is marked as failed but its slot runs on.
void copyInto(const QString& from, const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    QVERIFY(QFile::copy(from, QDir(folder).filePath(name)));
}
// Points at the real files in the source tree, so the tests below depend on the fonts and images
// kept there.
QString sourceResource(const QString& relative) {
    return QStringLiteral(SORV_SOURCE_DIR) + "/Resources/" + relative;
}
} // namespace

// Where a Theme is needed, it stands on an Appearance, which stands on a FakeColorScheme: setting
// the fake is how a test turns the light look dark. The folder tests pass their own folder lists
// instead, which lets them choose what is missing. Fonts registered with Qt belong to the whole
// process and outlast the slot that added them.
class ThemeTest : public QObject {
    Q_OBJECT
  private slots:
    void brandColours() {
        // The top byte is ignored: 0xFF in one argument and 0x00 in the other give the same pair
        // as the plain six-digit values.
        QCOMPARE(Theme::adaptive(0xFF6F3BFF, 0x00A884FF), Theme::adaptive(0x6F3BFF, 0xA884FF));
        QCOMPARE(Theme::accentColor(), (AdaptiveColor{QColor(0x6F, 0x3B, 0xFF), QColor(0xA8, 0x84, 0xFF)}));
        QCOMPARE(Theme::dangerColor(), (AdaptiveColor{QColor(0xC6, 0x2A, 0x3A), QColor(0xFF, 0x6B, 0x6B)}));
        QCOMPARE(Theme::okColor(), (AdaptiveColor{QColor(0x16, 0x82, 0x5A), QColor(0x3D, 0xD6, 0x8C)}));
        FakeColorScheme desktop;
        Appearance appearance(desktop, QPalette(Qt::white));
        Theme theme(appearance);
        // The spy has to be listening before the desktop changes, or the one signal would be
        // missed.
        QSignalSpy changed(&theme, &Theme::darkChanged);
        QCOMPARE(theme.accent(), QColor(0x6F, 0x3B, 0xFF));
        desktop.set(ColorScheme::dark);
        QTRY_COMPARE(changed.count(), 1); // applied on the next frame
        QCOMPARE(theme.accent(), QColor(0xA8, 0x84, 0xFF));
        // The fixed colours stay put in the dark.
        QCOMPARE(theme.violet(), QColor(0x6F, 0x3B, 0xFF));
        QCOMPARE(theme.action(), QColor(0xFF, 0x2D, 0x9B));
        QCOMPARE(theme.plum(), QColor(0x17, 0x0D, 0x2B));
        // The same value as the light half of dangerColor, and it stays so in the dark, where
        // dangerColor itself turns to FF6B6B.
        QCOMPARE(theme.destructiveFill(), QColor(0xC6, 0x2A, 0x3A));
    }

    void kindColours() {
        // Holds just the kinds with a colour of their own. The loop below expects gray for the
        // rest, so a new kind given another colour needs an entry here.
        const std::map<FileKind, NamedColor> expected{
            {FileKind::image, NamedColor::pink},          {FileKind::movie, NamedColor::purple},
            {FileKind::audio, NamedColor::orange},        {FileKind::pdf, NamedColor::red},
            {FileKind::document, NamedColor::blue},       {FileKind::text, NamedColor::blue},
            {FileKind::markdown, NamedColor::blue},       {FileKind::spreadsheet, NamedColor::green},
            {FileKind::presentation, NamedColor::yellow}, {FileKind::sourceCode, NamedColor::teal},
            {FileKind::archive, NamedColor::brown},       {FileKind::diskImage, NamedColor::brown},
            {FileKind::installer, NamedColor::brown},     {FileKind::application, NamedColor::indigo},
        };
        // contains is asked first because at() throws for a key that the map lacks.
        for (FileKind kind : allFileKinds)
            QCOMPARE(namedColor(kind), expected.contains(kind) ? expected.at(kind) : NamedColor::gray);
        // Our own values for the named colours, light then dark.
        const QList<std::tuple<NamedColor, QRgb, QRgb>> values{
            {NamedColor::pink, 0xE64980, 0xF783AC},   {NamedColor::purple, 0x9C36B5, 0xCC5DE8},
            {NamedColor::orange, 0xE8590C, 0xFF922B}, {NamedColor::red, 0xE03131, 0xFF6B6B},
            {NamedColor::blue, 0x1971C2, 0x4DABF7},   {NamedColor::green, 0x2F9E44, 0x69DB7C},
            {NamedColor::yellow, 0xF08C00, 0xFFD43B}, {NamedColor::teal, 0x0C8599, 0x3BC9DB},
            {NamedColor::brown, 0x8D6E4E, 0xB08968},  {NamedColor::indigo, 0x4263EB, 0x748FFC},
            {NamedColor::gray, 0x868E96, 0xADB5BD},
        };
        // Ties the table to the full list of named colours: one added there without a row here
        // fails.
        QCOMPARE(values.size(), qsizetype(allNamedColors.size()));
        for (const auto& [color, light, dark] : values) {
            // The table's numbers have no alpha byte. QColor::fromRgb ignores alpha and gives an
            // opaque colour, so 0xE64980 is compared at alpha 255.
            QCOMPARE(colorValue(color, false), QColor::fromRgb(light));
            QCOMPARE(colorValue(color, true), QColor::fromRgb(dark));
        }
        FakeColorScheme desktop;
        Appearance appearance(desktop, QPalette(Qt::white));
        Theme theme(appearance);
        // Kinds arrive as text here. "sourceCode" leads to teal, whose light value is 0C8599; a
        // text that matches no kind gets the light gray, not an invalid colour.
        QCOMPARE(theme.kindColor("sourceCode"), QColor::fromRgb(0x0C8599));
        QCOMPARE(theme.kindColor("no such kind"), QColor::fromRgb(0x868E96));
    }

    // pressedOpacity is an input, opacity the expected result. Disabled wins over pressed: the
    // last row has both and still expects 0.45, not 0.8.
    void buttonOpacities_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<double>("pressedOpacity");
        QTest::addColumn<double>("opacity");
        QTest::newRow("resting") << true << false << 0.8 << 1.0;
        QTest::newRow("pressed") << true << true << 0.8 << 0.8;
        QTest::newRow("link pressed") << true << true << 0.6 << 0.6;
        QTest::newRow("disabled") << false << false << 0.8 << 0.45;
        QTest::newRow("disabled while pressed") << false << true << 0.8 << 0.45;
    }
    void buttonOpacities() {
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(double, pressedOpacity);
        QFETCH(double, opacity);
        // QCOMPARE allows doubles a tiny relative difference, so the fractions need not match bit
        // for bit.
        QCOMPARE(Theme::opacityOf(enabled, pressed, pressedOpacity), opacity);
    }

    void logoMarkNames() {
        FakeColorScheme desktop;
        Appearance appearance(desktop, QPalette(Qt::white));
        Theme theme(appearance);
        // The switch lies at exactly 32. At 31.9 the one-colour mark is used, and the second
        // argument chooses plum or white; from 32 on both values give the same coloured mark.
        QCOMPARE(theme.logoMarkName(31.9, false), QString("Sorvane_Mark_One-colour_Plum_256px"));
        QCOMPARE(theme.logoMarkName(31.9, true), QString("Sorvane_Mark_One-colour_White_256px"));
        QCOMPARE(theme.logoMarkName(32, false), QString("Sorvane_Mark_Colour_512px"));
        QCOMPARE(theme.logoMarkName(32, true), QString("Sorvane_Mark_Colour_512px"));
        QCOMPARE(theme.productLogoName(true), QString("Sorvane-File_on-dark_800px"));
        QCOMPARE(theme.productLogoName(false), QString("Sorvane-File_on-light_800px"));
    }

    // Each case registers into a fresh process state only once per font file, so the
    // cases use folders of their own and compare which files were taken.
    void fontFolders() {
        QTemporaryDir dir;
        const QString bold = sourceResource("Fonts/PlusJakartaSans-Bold.ttf");
        // filePath only joins text. Neither folder exists yet, and the next line creates just the
        // second.
        const QString first = dir.filePath("bundle/Fonts"), second = dir.filePath("source/Fonts");
        copyInto(bold, second, "PlusJakartaSans-Bold.ttf");

        // A first folder that is missing: the second is used.
        QCOMPARE(fonts::registerFonts({first, second}), QStringList{second + "/PlusJakartaSans-Bold.ttf"});
        // The family name comes from inside the font file, not from its file name.
        QVERIFY(QFontDatabase::families().contains("Plus Jakarta Sans"));

        // A first folder that lists but holds no ".ttf" (only a ".TTF"): nothing, and the
        // second is not looked at.
        copyInto(bold, first, "Capitals.TTF");
        // Contains ".ttf" but does not end in it, so a match anywhere in the name would wrongly
        // take this file.
        copyInto(bold, first, "notes.ttf.txt");
        // The second folder still holds the bold font. An empty result therefore shows that the
        // first folder that exists ends the search, even when it has nothing to give.
        QCOMPARE(fonts::registerFonts({first, second}), QStringList{});

        // A ".ttf" there is taken, the capitals still are not.
        copyInto(sourceResource("Fonts/PlusJakartaSans-Medium.ttf"), first, "Medium.ttf");
        // The bold file of the second folder is absent from the result: folders are alternatives
        // and are never merged.
        QCOMPARE(fonts::registerFonts({first, second}), QStringList{first + "/Medium.ttf"});
        // Neither folder: nothing.
        QCOMPARE(fonts::registerFonts({dir.filePath("none"), dir.filePath("nothing")}), QStringList{});
    }

    void sourceTreeFonts() {
        // Uses the app's own list of places instead of folders made for the test. The count below
        // changes with each ".ttf" added to the folder that is found.
        const QStringList files = fonts::registerFonts(resources::candidates("Fonts"));
        QCOMPARE(files.size(), 2);
        QFont bold(fonts::kHeadingFamily);
        bold.setWeight(QFont::Bold);
        // QFontInfo tells which font was really matched. QFont::family would only repeat the name
        // asked for, even if another font stood in.
        QVERIFY(QFontInfo(bold).family() == fonts::kHeadingFamily);
    }

    void brandImagesTakeTheFirstFolderThatHasThem() {
        QTemporaryDir dir;
        const QString first = dir.filePath("bundle/Brand"), second = dir.filePath("source/Brand");
        // The first folder exists but is empty. Unlike with the fonts, that does not end the
        // search: each image is looked for by file.
        QDir().mkpath(first);
        copyInto(sourceResource("Brand/Sorvane_Mark_Colour_512px.png"), second,
                 "Sorvane_Mark_Colour_512px.png");
        QCOMPARE(brand::load("Sorvane_Mark_Colour_512px", {first, second}).size(), QSize(512, 512));
        // The plum image is stored under the coloured mark's name, so the size tells which folder
        // was read: 256 for the first, 512 for the second.
        copyInto(sourceResource("Brand/Sorvane_Mark_One-colour_Plum_256px.png"), first,
                 "Sorvane_Mark_Colour_512px.png");
        QCOMPARE(brand::load("Sorvane_Mark_Colour_512px", {first, second}).size(), QSize(256, 256));
        QVERIFY(brand::load("Missing", {first, second}).isNull());
    }

    void anImageWithoutAreaCountsAsNotLoaded() {
        QTemporaryDir dir;
        // A PNG whose header says 0 × 0 pixels, and a file that is no image at all.
        QFile zero(dir.filePath("Zero.png"));
        QVERIFY(zero.open(QIODevice::WriteOnly));
        zero.write(QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000000000000000080600000000000000"));
        // Closing writes out the buffered bytes before load reads the file.
        zero.close();
        QFile junk(dir.filePath("Junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        QVERIFY(brand::load("Zero", {dir.path()}).isNull());
        QVERIFY(brand::load("Junk", {dir.path()}).isNull());
        // Without a height there is no ratio to scale by, so the answer is no size at all.
        QCOMPARE(menubar::iconSize(QSize(0, 0)), std::nullopt);
    }

    // The height is always 17 and the width is image width × 17 / image height, rounded. 512 × 300
    // gives 29.01, so 29; 3 × 34 gives 1.5, so 2; 10 × 340 gives 0.5, so 1.
    void menuBarIconSizes_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("icon");
        QTest::newRow("square") << QSize(256, 256) << QSize(17, 17);
        QTest::newRow("29.01 rounds down") << QSize(512, 300) << QSize(29, 17);
        QTest::newRow("wide") << QSize(100, 34) << QSize(50, 17);
        QTest::newRow("a half rounds away from zero") << QSize(3, 34) << QSize(2, 17);
        QTest::newRow("tall") << QSize(10, 340) << QSize(1, 17);
    }
    void menuBarIconSizes() {
        QFETCH(QSize, image);
        QFETCH(QSize, icon);
        QCOMPARE(menubar::iconSize(image), std::optional<QSize>(icon));
    }

    void menuBarIconAndItsFallbacks() {
        QTemporaryDir dir;
        const QStringList brandFolders{sourceResource("Brand")};
        const QStringList symbolFolders{sourceResource("Symbols")};
        // This folder is never created, so passing it stands for a place without files.
        const QStringList none{dir.filePath("none")};

        auto mark = menubar::make(false, false, brandFolders, symbolFolders);
        QVERIFY(mark.isMark);
        QCOMPARE(mark.text, QString("Sorvane File"));
        // value(0) gives an invalid size when the icon has none, so an empty icon fails the
        // comparison instead of reading past the list.
        QCOMPARE(mark.icon.availableSizes().value(0), QSize(17, 17));
        // The second flag is the one that adds "(paused)" to the text and fades the mark.
        auto paused = menubar::make(true, true, brandFolders, symbolFolders);
        QCOMPARE(paused.text, QString("Sorvane File (paused)"));
        // Paused, the mark is drawn at 40 %: its most opaque pixel says so.
        const QImage faded = paused.icon.pixmap(QSize(17, 17)).toImage();
        // The highest alpha is used because clear areas and soft edges lie below it at any
        // opacity.
        int most = 0;
        for (int y = 0; y < faded.height(); ++y)
            for (int x = 0; x < faded.width(); ++x)
                most = std::max(most, qAlpha(faded.pixel(x, y)));
        // 40 % of 255 is 102; two steps either way allow for rounding while drawing and scaling.
        QVERIFY2(std::abs(most - 102) <= 2, qPrintable(QString::number(most)));

        // Without a brand image the icon comes from the symbol folder, and isMark tells the two
        // apart.
        auto symbol = menubar::make(true, false, none, symbolFolders);
        QVERIFY(!symbol.isMark);
        QVERIFY(!symbol.icon.isNull());
        QCOMPARE(symbol.text, QString("Sorvane File"));
        // With both sources missing the icon is null, but the text is still there to name the app.
        auto nothing = menubar::make(false, false, none, none);
        QVERIFY(nothing.icon.isNull());
        QCOMPARE(nothing.text, QString("Sorvane File"));
    }
};

// Creates the application object before the slots run; fonts and pixmaps need it. The .moc file
// goes last because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
