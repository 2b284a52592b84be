/*
 * Registers the font files of one folder with Qt and gives back the paths of those it took.
 */
#include "theme/Fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace sorv::app::fonts {

QStringList registerFonts(const QStringList& folders) {
    QStringList registered;
    for (const QString& folder : folders) {
        QDir dir(folder);
        if (!dir.exists() || !dir.isReadable()) continue;
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (QFileInfo(name).suffix() != QLatin1String("ttf")) continue;
            const QString path = dir.filePath(name);
            // Qt answers a negative id for a file it can't load, which is then left out of the
            // list.
            if (QFontDatabase::addApplicationFont(path) >= 0) registered.append(path);
        }
        break;
    }
    return registered;
}

} // namespace sorv::app::fonts
