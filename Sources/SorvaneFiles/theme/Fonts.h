#pragma once
// The app's own heading fonts, registered for this process at launch before any window
// is shown. Headings address them by family and weight (Qt picks fonts that way, not by
// face name): "PlusJakartaSans-Bold" is `kHeadingFamily` at bold weight,
// "PlusJakartaSans-Medium" the same family at medium weight.

#include <QStringList>

namespace sorv::app::fonts {

inline constexpr const char* kHeadingFamily = "Plus Jakarta Sans";

/// Registers every file whose extension is exactly "ttf" (letter case counts) in the
/// first folder of `folders` whose contents can be listed; later folders are not looked
/// at, even when that one held no font. Failures are passed over silently: text then
/// falls back to a face the system substitutes. Gives the files registered.
QStringList registerFonts(const QStringList& folders);

} // namespace sorv::app::fonts
