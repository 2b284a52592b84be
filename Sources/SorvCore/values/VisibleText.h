#pragma once
// Text from the disk (file and folder names, paths, tags) shown to a person. A name can
// hold characters that print as nothing or turn the text around them, so that one name
// passes for another ("rlo\u202egpj.pdf" reads as ending in ".jpg"), or controls that
// start terminal sequences or forge new lines. Every place that shows such text, on a
// terminal or in a window, makes those characters visible the same way.

#include <string>
#include <string_view>

namespace sorv {

/// The text with control characters made visible: C0 controls, DEL and C1 controls become
/// "\x1b"-style escapes (two lower-case hex digits of the code point), and so does every
/// byte that is not part of valid UTF-8; the invisible and bidirectional format characters
/// (U+061C, U+200B, U+200E, U+200F, U+2028 to U+202E, U+2066 to U+2069, U+FEFF) become
/// "\u202e"-style escapes (four digits). Other text is unchanged. Any thread.
std::string visibleText(std::string_view text);

} // namespace sorv
