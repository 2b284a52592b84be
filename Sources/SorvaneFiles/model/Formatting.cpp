/*
 * Turns byte counts, dates, paths and outside text into the strings the app displays. Dates for
 * display pass through formatted, which takes a formatter kept per thread and falls back to ISO
 * 8601 when there is none. Byte counts are scaled by thousands, rounded, and then stripped of
 * trailing zeros by number. The path and text functions work from their arguments, apart from the
 * one-argument tilde, which looks up the home folder first.
 */
#include "model/Formatting.h"

#include "values/PathText.h"
#include "values/VisibleText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <cmath>
#include <memory>

namespace sorv::app::fmt {

namespace {

// ICU's formatters are not thread-safe: one of each per thread.
icu::DateFormat* relativeFormat() {
    thread_local std::unique_ptr<icu::DateFormat> format = [] {
        std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, icu::Locale::getDefault()));
        UErrorCode status = U_ZERO_ERROR;
        if (f) f->setContext(UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
        return f;
    }();
    return format.get();
}

icu::DateFormat* timeFormat() {
    thread_local std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    return format.get();
}

QString formatted(icu::DateFormat* format, DateTime date) {
    if (!format) return QString::fromStdString(date.iso8601());
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, hence the factor of 1000.
    format->format(date.unix() * 1000.0, text);
    // Both string types hold UTF-16, so the buffer needs no conversion, and the QString copies it
    // before text goes out of scope.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString number(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // Zeros are dropped only behind a decimal point: "1.20" becomes "1.2" and "2.00" becomes "2",
    // while "100" keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

} // namespace

QString bytesFileStyle(std::int64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // The magnitude is taken as a double because the lowest 64-bit integer has no positive
    // counterpart.
    const double size = std::fabs(static_cast<double>(bytes));
    if (size < 1000)
        return sign + QString::number(static_cast<long long>(size)) +
               (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    int unit = 0;
    double scaled = size / 1000;
    while (unit < 5 && scaled >= 1000) {
        scaled /= 1000;
        ++unit;
    }
    // Rounding may carry into the next unit: 999,999 bytes are "1 MB", not "1000 KB".
    const double factor = std::pow(10.0, decimals[unit]);
    // For 1,234,567 bytes, scaled is 1.234567 in MB with a factor of 10, so 12.34567 rounds to 12
    // and gives 1.2.
    double rounded = std::round(scaled * factor) / factor;
    if (rounded >= 1000 && unit < 5) {
        ++unit;
        rounded = std::round(scaled / 1000 * std::pow(10.0, decimals[unit])) / std::pow(10.0, decimals[unit]);
    }
    return sign + number(rounded, decimals[unit]) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString shortTime(DateTime date) {
    return formatted(timeFormat(), date);
}

QString relativeDateTime(DateTime date) {
    return formatted(relativeFormat(), date);
}

QDateTime toQDateTime(DateTime date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date.unix() * 1000.0)));
}

DateTime fromQDateTime(const QDateTime& date) {
    return DateTime::fromUnix(date.toMSecsSinceEpoch() / 1000.0);
}

bool isSameDay(DateTime date, DateTime now) {
    return toQDateTime(date).toLocalTime().date() == toQDateTime(now).toLocalTime().date();
}

QString tilde(const QString& path, const QString& home) {
    QString base = home;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // With the root as home folder, every absolute path would begin with "~", so none is
    // shortened.
    if (base.isEmpty() || base == QLatin1String("/")) return path;
    if (path == base) return QStringLiteral("~");
    if (path.startsWith(base + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(base.size());
    return path;
}

QString shown(const QString& text) {
    if (text.isEmpty()) return text;
    const QByteArray utf8 = text.toUtf8();
    const std::string visible = sorv::visibleText(std::string_view(utf8.constData(), utf8.size()));
    // The first-strong isolate and its closing mark are added after visibleText has run, so they
    // are not part of the text it escapes.
    return QChar(0x2068) + QString::fromStdString(visible) + QChar(0x2069);
}

QString tilde(const QString& path) {
    return tilde(path, QString::fromStdString(sorv::path::homeDirectory()));
}

} // namespace sorv::app::fmt
