/*
 * Reads the clock and converts between the 2001-based seconds and ISO-8601 text. Reading checks
 * the layout, then the ranges, then counts days from 1970; writing clamps the instant and runs the
 * same day arithmetic backwards. Both count years from March, which puts the leap day at the
 * year's end.
 */
#include "values/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorv {

DateTime DateTime::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromTimespec(ts);
}

DateTime DateTime::fromTimespec(const timespec& ts) {
    // Subtract the whole seconds first so the nanoseconds keep their precision.
    const double whole = static_cast<double>(ts.tv_sec) - kSecondsFrom1970To2001;
    return DateTime{whole + static_cast<double>(ts.tv_nsec) / 1e9};
}

namespace {

// Does no bounds check: `at + count` must lie within `s`, which `fromIso8601` ensures by testing
// the length first.
bool digits(std::string_view s, size_t at, size_t count, int& out) {
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February belong to the year before. For 1970-01-01 this gives year 1969, era 4,
    // day 306 of the year and day 135080 of the era; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Rounds down for negative years: January of year 0 becomes year -1, which must fall in era -1
    // so that `yoe` is 399 and not negative.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

std::optional<DateTime> DateTime::fromIso8601(std::string_view s) {
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
        s[19] != 'Z')
        return std::nullopt;
    int y, mo, d, h, mi, se;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, se))
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mo < 1 || mo > 12 || d < 1) return std::nullopt;
    const int maxDay = kDays[mo - 1] + (mo == 2 && isLeap(y) ? 1 : 0);
    if (d > maxDay || h > 23 || mi > 59 || se > 59) return std::nullopt;
    const long long days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    const double unixSeconds = static_cast<double>(days * 86400 + h * 3600 + mi * 60 + se);
    return fromUnix(unixSeconds);
}

std::string DateTime::iso8601() const {
    // Clamped before the conversion: a double beyond the range of `long long` (1e300)
    // has no conversion at all.
    const double u = std::floor(unix());
    long long secs = static_cast<long long>(std::isnan(u) ? kEarliestIsoUnix
                                                          : std::clamp(u, kEarliestIsoUnix, kLatestIsoUnix));
    // Rounds down before 1970 too: -1 second is day -1 with 86399 seconds left, thus 23:59:59 on
    // 1969-12-31.
    long long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long long rem = secs - days * 86400;
    // Civil date from days since 1970.
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so day 306 gives 10, which is January, and the year then moves
    // up by one.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char buf[96];
    // The clamp keeps the year within four digits, so the text has exactly the 20 characters
    // `fromIso8601` demands.
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", y, m, d, rem / 3600,
                  rem / 60 % 60, rem % 60);
    return buf;
}

} // namespace sorv
