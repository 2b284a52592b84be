#include "values/LocalTime.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

namespace sorv::LocalTime {

std::string zoneId() {
    static std::mutex lock;
    static std::optional<std::string> lastTz;
    static bool detected = false;
    static std::chrono::steady_clock::time_point checkedAt;
    static std::string id;

    const char* tz = std::getenv("TZ");
    const std::optional<std::string> tzNow = tz ? std::optional<std::string>(tz) : std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(lock);
    if (!detected || tzNow != lastTz || now - checkedAt > std::chrono::seconds(1)) {
        // Asking the host costs a few file reads: at most once a second.
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString zoneName;
        if (zone) zone->getID(zoneName);
        id.clear();
        zoneName.toUTF8String(id);
        if (id.empty()) id = "UTC";
        lastTz = tzNow;
        checkedAt = now;
        detected = true;
    }
    return id;
}

std::optional<DateTime> before(DateTime date, Unit unit, std::int64_t amount) {
    // ICU counts in 32 bits, and a day step sets the day field, which may go 31 below 1.
    if (amount < 0 || amount > std::numeric_limits<int32_t>::max() - 31) return std::nullopt;
    const std::string zone = zoneId();
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                                        icu::StringPiece(zone.data(), static_cast<int32_t>(zone.size())))),
                                    status);
    if (U_FAILURE(status)) return std::nullopt;
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // ICU keeps whole milliseconds: step from them and apply only the difference to `date`,
    // so a step of zero gives `date` exactly, fraction and all.
    const double wholeMs = std::floor(date.unix() * 1000.0);
    if (!std::isfinite(wholeMs)) return std::nullopt;
    calendar.setTime(wholeMs, status);
    const auto step = static_cast<int32_t>(amount);
    switch (unit) {
    case Unit::days:
        // Set the day rather than add to it: ICU's day arithmetic keeps the old zone offset
        // in a repeated hour, while setting the fields resolves the wall time with the
        // options above.
        calendar.set(UCAL_DATE, calendar.get(UCAL_DATE, status) - step);
        break;
    case Unit::months:
        calendar.add(UCAL_MONTH, -step, status); // adding pins the day to the month's end
        break;
    case Unit::years:
        calendar.add(UCAL_YEAR, -step, status);
        break;
    }
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(result)) return std::nullopt;
    return date.adding((result - wholeMs) / 1000.0);
}

} // namespace sorv::LocalTime
