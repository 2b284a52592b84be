/*
 * Gives each kind of file its colour in two steps: the kind picks a named colour, and that name
 * with the dark flag picks the value. Several kinds may share a name, so changing one pair
 * recolours them all.
 */
#include "theme/KindColors.h"

namespace sorv::app {

NamedColor namedColor(FileKind kind) {
    switch (kind) {
    case FileKind::image:
        return NamedColor::pink;
    case FileKind::movie:
        return NamedColor::purple;
    case FileKind::audio:
        return NamedColor::orange;
    case FileKind::pdf:
        return NamedColor::red;
    case FileKind::document:
    case FileKind::text:
    case FileKind::markdown:
        return NamedColor::blue;
    case FileKind::spreadsheet:
        return NamedColor::green;
    case FileKind::presentation:
        return NamedColor::yellow;
    case FileKind::sourceCode:
        return NamedColor::teal;
    case FileKind::archive:
    case FileKind::diskImage:
    case FileKind::installer:
        return NamedColor::brown;
    case FileKind::application:
        return NamedColor::indigo;
    // Catches the kinds not listed above, so a new one shows as gray until it gets a case.
    default:
        return NamedColor::gray;
    }
}

QColor colorValue(NamedColor color, bool dark) {
    struct Pair {
        QRgb light, dark;
    };
    // Light values hold at least 3:1 against white, dark ones against the dark window.
    constexpr std::array<Pair, allNamedColors.size()> kValues{{
        {0xE64980, 0xF783AC}, // pink
        {0x9C36B5, 0xCC5DE8}, // purple
        {0xE8590C, 0xFF922B}, // orange
        {0xE03131, 0xFF6B6B}, // red
        {0x1971C2, 0x4DABF7}, // blue
        {0x2F9E44, 0x69DB7C}, // green
        {0xF08C00, 0xFFD43B}, // yellow
        {0x0C8599, 0x3BC9DB}, // teal
        {0x8D6E4E, 0xB08968}, // brown
        {0x4263EB, 0x748FFC}, // indigo
        {0x868E96, 0xADB5BD}, // gray
    }};
    // The colour's numeric value is the row, so the rows must keep the order of the enum. A PDF in
    // dark mode is red, row 3 counted from 0, and gives 0xFF6B6B. A name without a row of its own
    // would read zeros and come out black.
    const Pair& p = kValues[static_cast<std::size_t>(color)];
    return QColor::fromRgb(dark ? p.dark : p.light);
}

QColor kindColor(FileKind kind, bool dark) {
    return colorValue(namedColor(kind), dark);
}

} // namespace sorv::app
