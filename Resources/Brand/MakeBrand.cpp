// Draws the brand images into the folder given: the mark (a folder whose contents lie
// sorted in bars of falling length, the top one in the action pink) in colour and in
// one colour, and the product word-mark beside it for light and dark backgrounds, set in
// the committed Plus Jakarta Sans Bold. Run by scripts/make-brand; the same Qt and the
// same font give the same pixels.

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor kViolet(0x6F, 0x3B, 0xFF);
const QColor kVioletLight(0x8E, 0x62, 0xFF);
const QColor kAction(0xFF, 0x2D, 0x9B);
const QColor kPlum(0x17, 0x0D, 0x2B);

// The folder and its bars on a 512 grid.
QPainterPath folder() {
    QPainterPath body;
    body.addRoundedRect(QRectF(100, 156, 312, 230), 40, 40);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(100, 122, 150, 90), 30, 30);
    return body.united(tab);
}

QRectF bar(int i) {
    const double lengths[] = {212, 156, 100};
    return QRectF(150, 214 + i * 52, lengths[i], 30);
}

void drawColourMark(QPainter& p) {
    QLinearGradient fill(0, 0, 512, 512);
    fill.setColorAt(0, kVioletLight);
    fill.setColorAt(1, kViolet);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(16, 16, 480, 480), 120, 120);
    p.setBrush(Qt::white);
    p.drawPath(folder());
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? kAction : kViolet);
        p.drawRoundedRect(bar(i), 15, 15);
    }
}

QImage colourMark(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 512.0, size / 512.0);
    drawColourMark(p);
    return image;
}

QImage oneColourMark(int size, const QColor& ink) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The folder alone fills the square; the bars are cut out of it.
    p.scale(size / 512.0, size / 512.0);
    p.translate(256, 256);
    p.scale(1.45, 1.45);
    p.translate(-256, -252);
    QPainterPath shape = folder();
    for (int i = 0; i < 3; ++i) {
        QPainterPath b;
        b.addRoundedRect(bar(i), 15, 15);
        shape = shape.subtracted(b);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(shape);
    return image;
}

QImage wordmark(int width, const QColor& ink) {
    QFont font("Plus Jakarta Sans");
    font.setWeight(QFont::Bold);
    font.setPixelSize(100);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -3.5);
    const QString text = "Sorvane File";
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Mark 190, gap 44 and text 100 high at this scale, then fitted to the width.
    const double mark = 190, gap = 44, pad = 8;
    const double scale = (width - 2 * pad) / (mark + gap + textWidth);
    const int height = int(std::ceil(mark * scale + 2 * pad));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.translate(pad, pad);
    p.scale(scale, scale);
    p.save();
    p.scale(mark / 512.0, mark / 512.0);
    drawColourMark(p);
    p.restore();
    p.setFont(font);
    p.setPen(ink);
    const QFontMetricsF metrics(font);
    const double baseline = mark / 2 + (metrics.capHeight()) / 2;
    p.drawText(QPointF(mark + gap, baseline), text);
    return image;
}

bool save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name) + ".png");
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: MakeBrand FONTS-FOLDER OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    if (QFontDatabase::addApplicationFont(QDir(argv[1]).filePath("PlusJakartaSans-Bold.ttf")) < 0) {
        std::fputs("cannot load PlusJakartaSans-Bold.ttf\n", stderr);
        return 1;
    }
    const QDir out(argv[2]);
    bool ok = save(colourMark(512), out, "Sorvane_Mark_Colour_512px");
    ok &= save(oneColourMark(256, Qt::white), out, "Sorvane_Mark_One-colour_White_256px");
    ok &= save(oneColourMark(256, kPlum), out, "Sorvane_Mark_One-colour_Plum_256px");
    ok &= save(wordmark(800, Qt::white), out, "Sorvane-File_on-dark_800px");
    ok &= save(wordmark(800, kPlum), out, "Sorvane-File_on-light_800px");
    return ok ? 0 : 1;
}
