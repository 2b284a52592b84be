#pragma once
// Where the app's resource folders ("Fonts", "Brand", "Symbols") are looked for, in
// order: the installed resources beside the program (<prefix>/share/sorvane-files/NAME,
// found from the program's own folder <prefix>/bin), then Resources/NAME of the source
// tree the program was built from, which serves runs from the build folder.

#include <QStringList>

namespace sorv::app::resources {

QStringList candidates(const QString& name);

/// The installed resource folder of that name (it may not exist).
QString installed(const QString& name);

} // namespace sorv::app::resources
