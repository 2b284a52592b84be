// The symbols: every name the app's sources and the core's kinds use has a file, every
// file draws, and a symbol draws its dark parts in the asked colour and leaves its light
// parts clear.

#include "AppTestSupport.h"

#include "model/FileKind.h"
#include "theme/Symbols.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace sorv::app;

namespace {
const QRegularExpression kName("^[a-z][a-z0-9]*(\\.[a-z0-9]+)*$");

// Symbol names as the sources write them: `symbol: "…"` and a `Symbol { name: "…" }` in
// QML; in C++ a name-like text on a line that draws a symbol or asks for its address.
QMap<QString, QString> namesInSources() {
    QMap<QString, QString> names; // name -> where
    const QString root = QStringLiteral(SORV_SOURCE_DIR) + "/Sources/SorvaneFiles";
    QDirIterator it(root, {"*.qml", "*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    const QRegularExpression property("\\bsymbol\\s*:\\s*\"([^\"]+)\"");
    const QRegularExpression block("\\bSymbol\\s*\\{([^{}]*)\\}");
    const QRegularExpression blockName("\\bname\\s*:\\s*\"([^\"]+)\"");
    const QRegularExpression literal("\"([^\"]*)\"");
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = QDir(root).relativeFilePath(path);
        if (path.endsWith(".qml")) {
            for (const auto& m : property.globalMatch(text))
                names.insert(m.captured(1), where);
            for (const auto& b : block.globalMatch(text))
                for (const auto& m : blockName.globalMatch(b.captured(1)))
                    names.insert(m.captured(1), where);
        } else {
            for (const QString& line : text.split('\n')) {
                if (!line.contains("symbols::render(") && !line.contains("symbols::source(") &&
                    !line.contains("symbolSource("))
                    continue;
                for (const auto& m : literal.globalMatch(line))
                    if (kName.match(m.captured(1)).hasMatch()) names.insert(m.captured(1), where);
            }
        }
    }
    return names;
}
} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
  private slots:
    void everySymbolUsedHasAFile() {
        QMap<QString, QString> names = namesInSources();
        QVERIFY(names.contains("folder.fill")); // the scan finds what it should
        QVERIFY(names.contains("pause.circle"));
        for (sorv::FileKind kind : sorv::allFileKinds)
            names.insert(QString::fromUtf8(sorv::symbol(kind).data(), qsizetype(sorv::symbol(kind).size())),
                         "FileKind " + QString::fromUtf8(sorv::raw(kind).data()));
        QStringList missing;
        for (auto it = names.begin(); it != names.end(); ++it)
            if (!symbols::exists(it.key())) missing.append(it.key() + " (" + it.value() + ")");
        QVERIFY2(missing.isEmpty(), qPrintable("no symbol file for: " + missing.join(", ")));
    }

    void everyFileDraws() {
        const QDir folder(QStringLiteral(SORV_SOURCE_DIR) + "/Resources/Symbols");
        const QStringList files = folder.entryList({"*.svg"}, QDir::Files);
        QVERIFY(files.size() > 60);
        for (const QString& file : files) {
            const QString name = file.chopped(4);
            QVERIFY2(kName.match(name).hasMatch(), qPrintable(name));
            const QImage image = symbols::render(name, 24, Qt::black);
            QVERIFY2(!image.isNull(), qPrintable(name));
            int covered = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    covered += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(covered > 8, qPrintable(name));
        }
    }

    void darkPartsTakeTheColourLightPartsStayClear() {
        const QColor accent(0x6F, 0x3B, 0xFF);
        const QImage image = symbols::render("checkmark.circle.fill", 240, accent);
        // The disc, off the check mark, in the colour; a point on the check mark clear.
        const QColor disc = image.pixelColor(120, 40);
        QCOMPARE(disc.rgb(), accent.rgb());
        QCOMPARE(disc.alpha(), 255);
        QVERIFY(image.pixelColor(110, 140).alpha() < 40);
        QVERIFY(image.pixelColor(2, 2).alpha() == 0); // outside the disc
        QVERIFY(symbols::render("../Brand/x", 24, accent).isNull());
        QVERIFY(symbols::render("no.such.symbol", 24, accent).isNull());
    }
};

QTEST_MAIN(SymbolsTest)
#include "SymbolsTest.moc"
