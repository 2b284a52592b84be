#pragma once
// A point in time as seconds since 2001-01-01T00:00:00Z, held as a double.
//
// Dates inside JSON kept in the database are written as this very number, so keeping
// the 2001 base (instead of converting through 1970) makes every record round-trip
// bit for bit. Convert to the 1970 base only at SQL columns, stat times and memo keys.
// A value type: any thread may use it.

#include <compare>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

struct DateTime {
    static constexpr double kSecondsFrom1970To2001 = 978307200.0;

    double sinceReference = 0; // seconds since 2001-01-01T00:00:00Z

    static DateTime now();
    static DateTime fromUnix(double secondsSince1970) {
        return DateTime{secondsSince1970 - kSecondsFrom1970To2001};
    }
    static DateTime fromTimespec(const timespec& ts);
    /// The instants the ISO-8601 form below can hold, in seconds since 1970: the first
    /// and the last second of the years 0000 to 9999.
    static constexpr double kEarliestIsoUnix = -62167219200.0; // 0000-01-01T00:00:00Z
    static constexpr double kLatestIsoUnix = 253402300799.0;   // 9999-12-31T23:59:59Z

    /// Strict "YYYY-MM-DDThh:mm:ssZ" (UTC, whole seconds); anything else is absent.
    static std::optional<DateTime> fromIso8601(std::string_view text);

    double unix() const { return sinceReference + kSecondsFrom1970To2001; }
    /// "YYYY-MM-DDThh:mm:ssZ" in UTC, the fraction dropped (rounded towards the past).
    /// A date outside the years 0000 to 9999 is written as the nearer edge (not a number
    /// as the earliest), so that `fromIso8601` reads back everything written here.
    std::string iso8601() const;
    DateTime adding(double seconds) const { return DateTime{sinceReference + seconds}; }
    /// Seconds from `other` to this date (positive when this one is later).
    double since(const DateTime& other) const { return sinceReference - other.sinceReference; }

    auto operator<=>(const DateTime&) const = default;
    bool operator==(const DateTime&) const = default;
};

} // namespace sorv

template <> struct std::hash<sorv::DateTime> {
    size_t operator()(const sorv::DateTime& d) const noexcept {
        return std::hash<double>{}(d.sinceReference);
    }
};
