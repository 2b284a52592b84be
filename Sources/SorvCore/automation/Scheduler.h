#pragma once
// Date arithmetic on a folder setup's `Schedule`: the latest scheduled moment at or before a
// date, the next one, and whether a scheduled run is due.
//
// Times of day are wall-clock times in the calendar's time zone. A time that a
// daylight-saving change skips moves to the first time that exists after the gap (02:30 on
// the spring day in Berlin is 03:00); a time that occurs twice counts at its first
// occurrence. Every day's moment is formed from that day's own date, so the adjusted time
// of a changeover day never leaks into the days around it.
//
// Hourly schedules use `minute`; daily ones `hour` and `minute`; weekly ones all three
// (`weekday` 1 is Sunday, as in the Gregorian calendar). Values out of range (an hour of 24,
// a minute of 60, a weekday of 0 or 8) form no date, so such a schedule is never due.
//
// Pure functions; any thread may call them with its own calendar object (ICU calendars are
// not safe to share between threads; the functions work on a copy).

#include "model/Profile.h"
#include "values/DateTime.h"

#include <memory>
#include <optional>
#include <string_view>

#include <unicode/calendar.h>

namespace sorv::Scheduler {

/// A Gregorian calendar in the given time zone ("Europe/Berlin"), or in the system's zone
/// when `zoneID` is empty. Absent for a zone ICU does not know.
[[nodiscard]] std::unique_ptr<icu::Calendar> calendar(std::string_view zoneID = {});

/// The latest scheduled moment at or before `before`; absent for off and at-login schedules
/// and when the date cannot be formed.
[[nodiscard]] std::optional<DateTime> lastOccurrence(const Schedule& schedule, DateTime before,
                                                     const icu::Calendar& calendar);

/// The scheduled moment that follows the latest one at or before `after`.
[[nodiscard]] std::optional<DateTime> nextOccurrence(const Schedule& schedule, DateTime after,
                                                     const icu::Calendar& calendar);

/// Whether a scheduled run should start now. The schedule counts from the later of `lastRun`
/// (the setup's last tidy) and `since` (when the schedule was set); a date more than a day
/// after `now` means the clock was set back and is not counted, so schedules never stop
/// silently. Hourly, daily and weekly schedules are due when their latest moment lies
/// strictly after that reference (a missed moment is made up once); an at-login schedule is
/// due once per launch, 30 seconds after `launchedAt`.
[[nodiscard]] bool isDue(const Schedule& schedule, std::optional<DateTime> lastRun,
                         std::optional<DateTime> since, DateTime now, DateTime launchedAt,
                         const icu::Calendar& calendar);

} // namespace sorv::Scheduler
