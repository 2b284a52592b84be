/*
 * Checks how a schedule becomes concrete moments: the last occurrence at or before a given
 * instant, the next one after it, and whether a run is due. The small builders turn ISO strings
 * and bare numbers into inputs, and results are compared as ISO text. Schedules are read in the
 * local time of a calendar made for a named zone, while the instants passed in and expected are
 * UTC. The current time and the launch time are plain arguments, so results do not depend on when
 * the tests run.
 */
#include "automation/Scheduler.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A malformed string records a failure without ending the test, because EXPECT_TRUE is not fatal;
// value_or then supplies a default date instead of reading an empty optional.
DateTime at(const char* iso) {
    auto d = DateTime::fromIso8601(iso);
    EXPECT_TRUE(d) << iso;
    return d.value_or(DateTime{});
}

// Rendering an absent date as a word lets one EXPECT_EQ cover both outcomes, and a failure prints
// readable dates.
std::string text(const std::optional<DateTime>& d) {
    return d ? d->iso8601() : "none";
}

// Weekdays count from Sunday as 1, so the default 2 is Monday. Nothing is range-checked here,
// which lets rows hand hour 24 or weekday 8 to the scheduler.
Schedule make(ScheduleKind kind, int hour, int minute, int weekday = 2) {
    Schedule s;
    s.kind = kind;
    s.hour = hour;
    s.minute = minute;
    s.weekday = weekday;
    return s;
}

// The last occurrence may equal the instant asked about, but the next may not: for minute 30 asked
// at 10:30, last is 10:30 and next is 11:30.
struct Case {
    const char* zone;
    Schedule schedule;
    const char* before; // UTC
    const char* last;   // UTC, or "none"
    const char* next;   // UTC, or "none"
};

constexpr auto hourly = ScheduleKind::hourly;
constexpr auto daily = ScheduleKind::daily;
constexpr auto weekly = ScheduleKind::weekly;

} // namespace

// Occurrences cannot be found by adding fixed spans to a UTC moment. In New York the local time
// 02:30 is 07:30Z on 7 March and 06:30Z on 15 March, and Berlin's 02:30 runs on 25 and 26 October
// lie 25 hours apart.
TEST(SchedulerTest, LastAndNextOccurrences) {
    const Case cases[] = {
        // hourly at minute 30
        {"Etc/UTC", make(hourly, 0, 30), "2026-03-02T10:15:00Z", "2026-03-02T09:30:00Z",
         "2026-03-02T10:30:00Z"},
        {"Etc/UTC", make(hourly, 0, 30), "2026-03-02T10:30:00Z", "2026-03-02T10:30:00Z",
         "2026-03-02T11:30:00Z"},
        {"Etc/UTC", make(hourly, 0, 30), "2026-03-02T00:10:00Z", "2026-03-01T23:30:00Z",
         "2026-03-02T00:30:00Z"},
        // daily at 09:00, across a month's end
        {"Etc/UTC", make(daily, 9, 0), "2026-03-02T08:59:00Z", "2026-03-01T09:00:00Z",
         "2026-03-02T09:00:00Z"},
        {"Etc/UTC", make(daily, 9, 0), "2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z",
         "2026-03-03T09:00:00Z"},
        {"Etc/UTC", make(daily, 9, 0), "2026-03-01T08:00:00Z", "2026-02-28T09:00:00Z",
         "2026-03-01T09:00:00Z"},
        // weekly on Monday (2) at 09:00; 2026-03-02 is a Monday
        {"Etc/UTC", make(weekly, 9, 0, 2), "2026-03-02T08:00:00Z", "2026-02-23T09:00:00Z",
         "2026-03-02T09:00:00Z"},
        {"Etc/UTC", make(weekly, 9, 0, 2), "2026-03-02T10:00:00Z", "2026-03-02T09:00:00Z",
         "2026-03-09T09:00:00Z"},
        {"Etc/UTC", make(weekly, 9, 0, 2), "2026-03-04T12:00:00Z", "2026-03-02T09:00:00Z",
         "2026-03-09T09:00:00Z"},
        {"Etc/UTC", make(weekly, 9, 0, 1), "2026-03-07T12:00:00Z", "2026-03-01T09:00:00Z",
         "2026-03-08T09:00:00Z"},

        // Berlin, spring: 02:00 CET jumps to 03:00 CEST on 2026-03-29 (01:00Z)
        // before the change on its day: the day before at its real 02:30, not at 03:00
        {"Europe/Berlin", make(daily, 2, 30), "2026-03-29T00:30:00Z", "2026-03-28T01:30:00Z",
         "2026-03-29T01:00:00Z"},
        // after the change: the skipped 02:30 became 03:00 CEST; the next day is 02:30 again
        {"Europe/Berlin", make(daily, 2, 30), "2026-03-29T01:10:00Z", "2026-03-29T01:00:00Z",
         "2026-03-30T00:30:00Z"},
        {"Europe/Berlin", make(daily, 2, 30), "2026-03-30T00:00:00Z", "2026-03-29T01:00:00Z",
         "2026-03-30T00:30:00Z"},
        // Berlin, autumn: 02:30 occurs twice on 2026-10-25 and counts at its first occurrence (CEST)
        {"Europe/Berlin", make(daily, 2, 30), "2026-10-25T01:45:00Z", "2026-10-25T00:30:00Z",
         "2026-10-26T01:30:00Z"},
        {"Europe/Berlin", make(daily, 2, 30), "2026-10-25T00:15:00Z", "2026-10-24T00:30:00Z",
         "2026-10-25T00:30:00Z"},
        // Berlin hourly in the gap hour: 03:15 CEST, whose 03:30 is still ahead, goes back to 01:30 CET
        {"Europe/Berlin", make(hourly, 0, 30), "2026-03-29T01:15:00Z", "2026-03-29T00:30:00Z",
         "2026-03-29T01:30:00Z"},

        // New York, spring: 02:00 EST jumps to 03:00 EDT on 2026-03-08 (07:00Z)
        {"America/New_York", make(daily, 2, 30), "2026-03-08T06:00:00Z", "2026-03-07T07:30:00Z",
         "2026-03-08T07:00:00Z"},
        {"America/New_York", make(weekly, 2, 30, 1), "2026-03-10T16:00:00Z", "2026-03-08T07:00:00Z",
         "2026-03-15T06:30:00Z"},
        {"America/New_York", make(weekly, 2, 30, 1), "2026-03-15T05:00:00Z", "2026-03-08T07:00:00Z",
         "2026-03-15T06:30:00Z"},
        // New York, autumn: 01:30 occurs twice on 2026-11-01; the first (EDT) counts
        {"America/New_York", make(daily, 1, 30), "2026-11-01T06:45:00Z", "2026-11-01T05:30:00Z",
         "2026-11-02T06:30:00Z"},
        {"America/New_York", make(weekly, 1, 30, 1), "2026-11-03T12:00:00Z", "2026-11-01T05:30:00Z",
         "2026-11-08T06:30:00Z"},

        // nothing to form
        {"Etc/UTC", make(ScheduleKind::off, 9, 0), "2026-03-02T10:00:00Z", "none", "none"},
        {"Etc/UTC", make(ScheduleKind::atLogin, 9, 0), "2026-03-02T10:00:00Z", "none", "none"},
        {"Etc/UTC", make(daily, 24, 0), "2026-03-02T10:00:00Z", "none", "none"},
        {"Etc/UTC", make(daily, -1, 0), "2026-03-02T10:00:00Z", "none", "none"},
        {"Etc/UTC", make(hourly, 0, 60), "2026-03-02T10:00:00Z", "none", "none"},
        {"Etc/UTC", make(weekly, 9, 0, 0), "2026-03-02T10:00:00Z", "none", "none"},
        {"Etc/UTC", make(weekly, 9, 0, 8), "2026-03-02T10:00:00Z", "none", "none"},
    };
    for (const auto& c : cases) {
        auto cal = Scheduler::calendar(c.zone);
        // This must be fatal, since the calendar is dereferenced below; it ends the whole test, so
        // later rows are not tried.
        ASSERT_TRUE(cal) << c.zone;
        // The rows share the two checks below, so a failing line number alone would not tell which
        // row broke. The trace lasts until the end of the iteration.
        SCOPED_TRACE(std::string(c.zone) + " before " + c.before + " hour " +
                     std::to_string(c.schedule.hour) + " minute " + std::to_string(c.schedule.minute) +
                     " weekday " + std::to_string(c.schedule.weekday));
        EXPECT_EQ(text(Scheduler::lastOccurrence(c.schedule, at(c.before), *cal)), c.last);
        EXPECT_EQ(text(Scheduler::nextOccurrence(c.schedule, at(c.before), *cal)), c.next);
    }
}

TEST(SchedulerTest, UnknownZoneGivesNoCalendar) {
    // The name has the usual area and city form but is in no time zone database, so an empty
    // result is expected rather than a fallback zone.
    EXPECT_FALSE(Scheduler::calendar("Mars/Olympus_Mons"));
    // Without an argument a calendar must still come back; which zone it uses is not checked.
    EXPECT_TRUE(Scheduler::calendar());
}

TEST(SchedulerTest, IsDueForRepeatingSchedules) {
    auto cal = Scheduler::calendar("Etc/UTC");
    // This is a Monday, so for the daily 09:00 rows the moment in question is 09:00 the same day,
    // an hour ago.
    const DateTime now = at("2026-03-02T10:00:00Z");
    const DateTime launched = at("2026-03-02T08:00:00Z");
    const auto none = std::optional<DateTime>();
    // A schedule is due when its last occurrence is later than both dates, where present. Equality
    // counts as having run: 09:00:00 is not due, 08:59:59 is. Dates ahead of now are honoured at
    // 12 hours and ignored at 48 hours; the rows do not fix the exact limit between these.
    struct Row {
        const char* what;
        Schedule schedule;
        std::optional<DateTime> lastRun, since;
        bool due;
    } rows[] = {
        {"never ran", make(daily, 9, 0), none, none, true},
        {"ran at the moment itself", make(daily, 9, 0), at("2026-03-02T09:00:00Z"), none, false},
        {"ran just before the moment", make(daily, 9, 0), at("2026-03-02T08:59:59Z"), none, true},
        {"set after the moment", make(daily, 9, 0), none, at("2026-03-02T09:30:00Z"), false},
        {"the later of the two counts", make(daily, 9, 0), at("2026-03-01T08:00:00Z"),
         at("2026-03-02T09:30:00Z"), false},
        {"missed days are made up once", make(daily, 9, 0), at("2026-02-20T09:00:00Z"), none, true},
        {"a last run dated two days ahead is ignored", make(daily, 9, 0), at("2026-03-04T10:00:00Z"), none,
         true},
        {"a start dated two days ahead is ignored", make(daily, 9, 0), none, at("2026-03-04T10:00:00Z"),
         true},
        {"within a day ahead still counts", make(daily, 9, 0), at("2026-03-02T22:00:00Z"), none, false},
        {"hourly", make(hourly, 0, 30), at("2026-03-02T09:00:00Z"), none, true},
        {"weekly", make(weekly, 9, 0, 2), at("2026-02-27T09:00:00Z"), none, true},
        {"off", make(ScheduleKind::off, 9, 0), none, none, false},
        {"cannot be formed", make(daily, 25, 0), none, none, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Scheduler::isDue(r.schedule, r.lastRun, r.since, now, launched, *cal), r.due) << r.what;
}

TEST(SchedulerTest, AtLoginRunsOnceHalfAMinuteAfterEachLaunch) {
    auto cal = Scheduler::calendar("Etc/UTC");
    // The hour is without effect for this kind: the checks below depend only on the launch time.
    const Schedule s = make(ScheduleKind::atLogin, 9, 0);
    const DateTime launched = at("2026-03-02T08:00:00Z");
    const auto none = std::optional<DateTime>();
    EXPECT_FALSE(Scheduler::isDue(s, none, none, launched.adding(29), launched, *cal));
    // The 30 seconds are inclusive: 29 is too early, 30 is due.
    EXPECT_TRUE(Scheduler::isDue(s, none, none, launched.adding(30), launched, *cal));
    // A run ten minutes before the launch belongs to an earlier session and does not count.
    EXPECT_TRUE(Scheduler::isDue(s, launched.adding(-600), none, launched.adding(40), launched, *cal));
    // A run 31 seconds after the launch uses up this session, even an hour later.
    EXPECT_FALSE(Scheduler::isDue(s, launched.adding(31), none, launched.adding(3600), launched, *cal));
    // The start date is held against the launch itself, not against the half-minute mark: 5
    // seconds after the launch already blocks this session.
    EXPECT_FALSE(Scheduler::isDue(s, none, launched.adding(5), launched.adding(3600), launched, *cal));
    // the next launch makes it due again
    const DateTime relaunched = launched.adding(7200);
    EXPECT_TRUE(Scheduler::isDue(s, launched.adding(31), none, relaunched.adding(30), relaunched, *cal));
    // a last run stamped by a clock that was later set back does not block it
    EXPECT_TRUE(Scheduler::isDue(s, launched.adding(3 * 86400), none, launched.adding(30), launched, *cal));
}

TEST(SchedulerTest, NoExtraRunAfterMidnightOnTheDayOfTheSpringChange) {
    // A daily 02:30 in Berlin ran on 2026-03-28 at 02:30 CET; just after midnight on the day
    // of the change nothing new is due (the next run is the day's 03:00 CEST).
    auto cal = Scheduler::calendar("Europe/Berlin");
    const Schedule s = make(daily, 2, 30);
    // Five seconds after the planned moment. Were the skipped 02:30 carried back as 03:00 to 28
    // March, that day's occurrence would be 02:00Z, later than this run, and a second run would
    // look due.
    const DateTime ran = at("2026-03-28T01:30:05Z");
    const DateTime launched = at("2026-03-28T00:00:00Z");
    // 00:30 CET on 29 March.
    EXPECT_FALSE(Scheduler::isDue(s, ran, std::nullopt, at("2026-03-28T23:30:00Z"), launched, *cal));
    // 01:59 CET, the last minute before the clocks jump.
    EXPECT_FALSE(Scheduler::isDue(s, ran, std::nullopt, at("2026-03-29T00:59:00Z"), launched, *cal));
    EXPECT_TRUE(Scheduler::isDue(s, ran, std::nullopt, at("2026-03-29T01:00:00Z"), launched, *cal));
}
