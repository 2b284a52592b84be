#include "viewmodels/DateText.h"

#include "model/Formatting.h"

#include <QDateTime>
#include <QRegularExpression>

namespace sorv::app {

QString abbreviatedDate(const DateTime& date, const QLocale& locale) {
    // The locale's long date with the weekday left out and the month's name shortened:
    // Qt has no medium date style of its own.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd[,.]?\\s*|,?\\s*dddd"));
    format.remove(weekday);
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    const QDateTime at = fmt::toQDateTime(date).toLocalTime();
    return locale.toString(at.date(), format.trimmed());
}

} // namespace sorv::app
