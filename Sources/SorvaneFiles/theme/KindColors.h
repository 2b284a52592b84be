#pragma once
// The colour that stands for each kind of file (preview rows, rule rows): one of eleven
// named colours, each with its own light and dark value.

#include "model/FileKind.h"

#include <QColor>

#include <array>

namespace sorv::app {

enum class NamedColor { pink, purple, orange, red, blue, green, yellow, teal, brown, indigo, gray };

inline constexpr std::array allNamedColors{NamedColor::pink,   NamedColor::purple, NamedColor::orange,
                                           NamedColor::red,    NamedColor::blue,   NamedColor::green,
                                           NamedColor::yellow, NamedColor::teal,   NamedColor::brown,
                                           NamedColor::indigo, NamedColor::gray};

NamedColor namedColor(FileKind kind);
QColor colorValue(NamedColor color, bool dark);
/// A kind's colour in the given appearance.
QColor kindColor(FileKind kind, bool dark);

} // namespace sorv::app
