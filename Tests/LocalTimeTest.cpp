/*
 * Checks that LocalTime::before steps back by days, months or years on the calendar of the zone in
 * TZ, and gives nothing for amounts it can't use. The inputs and expected results are UTC
 * instants, so a change of Berlin's clocks shows up as a shifted hour.
 */
#include "values/LocalTime.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorv;
using namespace sorv::test;

namespace {

DateTime at(const char* iso) {
    return *DateTime::fromIso8601(iso);
}

} // namespace

TEST(LocalTimeTest, StepsBackInCalendarUnitsOfTheCurrentZone) {
    // Must stay alive until the loop is done, since the expected instants hold for Berlin only.
    ScopedEnv berlin("TZ", "Europe/Berlin");
    using U = LocalTime::Unit;
    // An example with a missing date: 12:00Z on 31 March is 14:00 in Berlin. February 2024 has no
    // 31st, so a month earlier is the 29th at 14:00, in winter time, which is 13:00Z.
    struct Case {
        const char* what;
        DateTime from;
        U unit;
        std::int64_t amount;
        std::optional<DateTime> expected;
    } cases[] = {
        // Berlin moved its clocks forward on 29 March 2026: that day had 23 hours.
        {"the same wall time across spring", at("2026-03-30T10:00:00Z"), U::days, 1,
         at("2026-03-29T10:00:00Z")},
        {"two days, before the change", at("2026-03-30T10:00:00Z"), U::days, 2, at("2026-03-28T11:00:00Z")},
        {"nothing", at("2026-03-30T10:00:00Z").adding(0.25), U::days, 0,
         at("2026-03-30T10:00:00Z").adding(0.25)},
        // 2024-03-31 02:30 never happened: the next valid time.
        {"a skipped wall time", at("2024-04-01T00:30:00Z"), U::days, 1, at("2024-03-31T01:00:00Z")},
        // 2024-10-27 02:30 happened twice: the first one counts.
        {"a repeated wall time", at("2024-10-28T01:30:00Z"), U::days, 1, at("2024-10-27T00:30:00Z")},
        {"days beyond the month", at("2024-03-05T12:00:00Z"), U::days, 10, at("2024-02-24T12:00:00Z")},
        {"a month from the 31st", at("2024-03-31T12:00:00Z"), U::months, 1, at("2024-02-29T13:00:00Z")},
        {"a year from a leap day", at("2024-02-29T12:00:00Z"), U::years, 1, at("2023-02-28T12:00:00Z")},
        {"a negative amount", at("2024-02-29T12:00:00Z"), U::days, -1, std::nullopt},
        {"more than the calendar counts", at("2024-02-29T12:00:00Z"), U::days,
         std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = LocalTime::before(c.from, c.unit, c.amount);
        EXPECT_EQ(got, c.expected) << c.what << " gave " << (got ? got->iso8601() : "nothing");
    }
}
