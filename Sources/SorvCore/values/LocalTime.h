#pragma once
// The user's wall clock: the current time zone, and calendar steps back from a moment in it.
//
// The zone is looked up afresh rather than taken from ICU's default, which ICU fixes when
// the process starts: the app runs for weeks, and its patterns, recent items and rule
// thresholds must all follow the user into a new zone together. Stateless apart from a
// short-lived cache of the zone's name; any thread may call these.

#include "values/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorv::LocalTime {

/// The identifier of the current time zone (TZ, else the system's; "UTC" when neither can
/// be read). A change of TZ is seen at once, a change of the system's zone within a second.
std::string zoneId();

enum class Unit { days, months, years };

/// The moment `amount` calendar units before `date` in the current time zone, or absent
/// when the calendar cannot form it (a negative or huge amount). A day step keeps the wall
/// time across a daylight-saving change: a wall time the change skipped moves to the next
/// valid one, and one it repeated is taken at its first occurrence. A month step from the
/// 31st lands on the last day of a shorter month. A step of 0 gives `date` exactly,
/// fractions of a second included.
std::optional<DateTime> before(DateTime date, Unit unit, std::int64_t amount);

} // namespace sorv::LocalTime
