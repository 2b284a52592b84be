#pragma once
// How the app writes byte counts, dates and paths, the same everywhere it shows them:
//  - byte counts in the file style, decimal units ("Zero KB", "1 byte", "999 bytes",
//    "12 KB", "1.2 MB", "1.23 GB"): KB without decimals, MB with one, larger units with
//    two, trailing zeros dropped;
//  - dates in the user's locale (ICU, the default locale and time zone): the short time
//    ("5:50 PM"), or a relative medium date with the short time ("Today, 5:50 PM",
//    "Yesterday, 9:05 AM", "Dec 1, 2026, 5:50 PM");
//  - paths with the home folder written "~", only where the home folder ends at a "/"
//    ("/home/u2" stays as it is for the home "/home/u");
//  - text from the disk or from outside (names, paths, setup names) isolated from the text
//    around it, its invisible and bidirectional format characters and controls made visible,
//    so that "evil\u202etxt.exe" can neither pass for a text file nor turn its row around.
// Any thread may call the functions; QML reaches them through the singleton `Fmt`.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "values/DateTime.h"

#include <cstdint>

namespace sorv::app::fmt {

QString bytesFileStyle(std::int64_t bytes);
QString shortTime(DateTime date);
QString relativeDateTime(DateTime date);
/// Whether `date` falls on the same calendar day as `now` in the local time zone.
bool isSameDay(DateTime date, DateTime now);
QString tilde(const QString& path, const QString& home);
/// `tilde` with the user's home folder.
QString tilde(const QString& path);
/// Outside text as shown: every control and invisible or bidirectional format character as a
/// visible "\u202e"-style escape (as the command-line tool writes them), the whole wrapped
/// in a first-strong isolate so it cannot reorder what stands around it. Plain text only:
/// show it with a plain-text format.
QString shown(const QString& text);

QDateTime toQDateTime(DateTime date);
DateTime fromQDateTime(const QDateTime& date);

} // namespace sorv::app::fmt

namespace sorv::app {

class Fmt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;
    Q_INVOKABLE QString bytes(qint64 count) const { return fmt::bytesFileStyle(count); }
    Q_INVOKABLE QString relativeDate(const QDateTime& date) const {
        return fmt::relativeDateTime(fmt::fromQDateTime(date));
    }
    Q_INVOKABLE QString tilde(const QString& path) const { return fmt::tilde(path); }
    Q_INVOKABLE QString shown(const QString& text) const { return fmt::shown(text); }
};

} // namespace sorv::app
