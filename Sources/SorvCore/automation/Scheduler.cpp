#include "automation/Scheduler.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace sorv::Scheduler {

namespace {

UDate toUDate(DateTime d) {
    return d.unix() * 1000.0;
}
DateTime fromUDate(UDate u) {
    return DateTime::fromUnix(u / 1000.0);
}

// One scheduled moment and the calendar day it was formed for, kept apart because the
// moment of a changeover day may have been moved away from its wall time.
struct Moment {
    DateTime at;
    int32_t year, month, day; // month as ICU counts it (0 is January)
};

std::unique_ptr<icu::Calendar> working(const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return nullptr;
    cal->setLenient(true); // day numbers outside the month roll into the next or previous one
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return cal;
}

bool inRange(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

/// The wall time hour:minute:00 of the given calendar day (the day may be out of its month's
/// range and is then carried over).
std::optional<Moment> form(icu::Calendar& cal, int32_t year, int32_t month, int32_t day, int32_t hour,
                           int32_t minute) {
    UErrorCode status = U_ZERO_ERROR;
    cal.clear();
    cal.set(year, month, day, hour, minute, 0);
    UDate at = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Normalise the day the moment belongs to (the 0th of March is the last of February).
    cal.clear();
    cal.set(year, month, day, 12, 0, 0);
    status = U_ZERO_ERROR;
    cal.getTime(status);
    Moment m{fromUDate(at), cal.get(UCAL_YEAR, status), cal.get(UCAL_MONTH, status),
             cal.get(UCAL_DATE, status)};
    if (U_FAILURE(status)) return std::nullopt;
    return m;
}

std::optional<Moment> last(const Schedule& s, DateTime before, const icu::Calendar& calendar) {
    if (s.kind == ScheduleKind::off || s.kind == ScheduleKind::atLogin) return std::nullopt;
    auto cal = working(calendar);
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(before), status);
    int32_t year = cal->get(UCAL_YEAR, status), month = cal->get(UCAL_MONTH, status),
            day = cal->get(UCAL_DATE, status), hourNow = cal->get(UCAL_HOUR_OF_DAY, status);
    if (U_FAILURE(status)) return std::nullopt;
    if (!inRange(s.minute, 0, 59)) return std::nullopt;
    auto minute = static_cast<int32_t>(s.minute);

    if (s.kind == ScheduleKind::hourly) {
        auto candidate = form(*cal, year, month, day, hourNow, minute);
        if (!candidate) return std::nullopt;
        if (candidate->at <= before) return candidate;
        candidate->at = candidate->at.adding(-3600);
        return candidate;
    }

    if (!inRange(s.hour, 0, 23)) return std::nullopt;
    auto hour = static_cast<int32_t>(s.hour);
    auto candidate = form(*cal, year, month, day, hour, minute);
    if (!candidate) return std::nullopt;

    if (s.kind == ScheduleKind::daily) {
        if (candidate->at <= before) return candidate;
        return form(*cal, year, month, day - 1, hour, minute);
    }

    // weekly
    if (!inRange(s.weekday, 1, 7)) return std::nullopt;
    cal->clear();
    cal->set(year, month, day, 12, 0, 0);
    int32_t weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    int32_t back = static_cast<int32_t>((weekday - s.weekday + 7) % 7);
    if (back == 0 && candidate->at > before) back = 7;
    if (back == 0) return candidate;
    return form(*cal, year, month, day - back, hour, minute);
}

} // namespace

std::unique_ptr<icu::Calendar> calendar(std::string_view zoneID) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone;
    if (zoneID.empty()) {
        zone.reset(icu::TimeZone::createDefault());
    } else {
        zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
            icu::StringPiece(zoneID.data(), static_cast<int32_t>(zoneID.size())))));
        if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    }
    auto cal = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    if (U_FAILURE(status)) return nullptr;
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return cal;
}

std::optional<DateTime> lastOccurrence(const Schedule& schedule, DateTime before,
                                       const icu::Calendar& calendar) {
    auto m = last(schedule, before, calendar);
    if (!m) return std::nullopt;
    return m->at;
}

std::optional<DateTime> nextOccurrence(const Schedule& schedule, DateTime after,
                                       const icu::Calendar& calendar) {
    auto m = last(schedule, after, calendar);
    if (!m) return std::nullopt;
    if (schedule.kind == ScheduleKind::hourly) return m->at.adding(3600);
    auto cal = working(calendar);
    if (!cal) return std::nullopt;
    int32_t days = schedule.kind == ScheduleKind::weekly ? 7 : 1;
    auto next = form(*cal, m->year, m->month, m->day + days, static_cast<int32_t>(schedule.hour),
                     static_cast<int32_t>(schedule.minute));
    if (!next) return std::nullopt;
    return next->at;
}

bool isDue(const Schedule& schedule, std::optional<DateTime> lastRun, std::optional<DateTime> since,
           DateTime now, DateTime launchedAt, const icu::Calendar& calendar) {
    // Dates from a clock that has since been set back would block the schedule until the
    // clock caught up with them.
    std::optional<DateTime> reference;
    for (const auto& d : {lastRun, since}) {
        if (!d || d->since(now) > 86400) continue;
        if (!reference || *d > *reference) reference = d;
    }
    switch (schedule.kind) {
    case ScheduleKind::off:
        return false;
    case ScheduleKind::atLogin:
        return (!reference || *reference < launchedAt) && now.since(launchedAt) >= 30;
    case ScheduleKind::hourly:
    case ScheduleKind::daily:
    case ScheduleKind::weekly:
        break;
    }
    auto last = lastOccurrence(schedule, now, calendar);
    if (!last) return false;
    return !reference || *last > *reference;
}

} // namespace sorv::Scheduler
