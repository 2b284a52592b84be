/*
 * Wraps nlohmann::json so that its parse and write errors surface as `JsonError`, and converts
 * single values with strict type checks. The `as` specialisations build on one another: `int`
 * narrows the 64-bit reading, while UUIDs and bytes start from the text reading and dates from the
 * number reading.
 */
#include "values/Json.h"

#include <cmath>
#include <limits>

namespace sorv::json {

namespace {

// Never returns, which lets the conversions below end in this call without a return value.
[[noreturn]] void wrongType(const char* wanted) {
    throw JsonError(std::string("A value is not ") + wanted + ".");
}

// The library would write NaN and infinity as null without an error, so the whole tree is searched
// before writing.
void checkFinite(const Json& v) {
    if (v.is_number_float()) {
        if (!std::isfinite(v.get<double>())) throw JsonError("A number is not finite.");
    } else if (v.is_structured()) {
        for (const auto& e : v)
            checkFinite(e);
    }
}

} // namespace

Json parse(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonError(std::string("The data isn’t valid JSON: ") + e.what());
    }
}

std::string dump(const Json& value, int indent) {
    checkFinite(value);
    try {
        // The strict handler makes invalid UTF-8 throw instead of being replaced or dropped.
        return value.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        throw JsonError(std::string("The data can’t be written as JSON: ") + e.what());
    }
}

template <> bool as<bool>(const Json& v) {
    if (!v.is_boolean()) wrongType("a boolean");
    return v.get<bool>();
}

template <> std::int64_t as<std::int64_t>(const Json& v) {
    if (v.is_number_integer()) {
        // `is_number_integer` also holds for unsigned values, and one above `INT64_MAX` would turn
        // negative in the conversion.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            wrongType("a 64-bit integer");
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        // The upper bound is strict because 2^63 is a double but `INT64_MAX` is not. So 3.0 reads
        // as 3, while 3.5 and 2^63 are refused.
        const double d = v.get<double>();
        // A real without a fraction that fits is accepted, as the platform's decoder does.
        if (std::isfinite(d) && std::floor(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    wrongType("an integer");
}

template <> int as<int>(const Json& v) {
    const std::int64_t n = as<std::int64_t>(v);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        wrongType("a 32-bit integer");
    return static_cast<int>(n);
}

template <> std::uint64_t as<std::uint64_t>(const Json& v) {
    // Tested first because the integer test below is true for unsigned values as well and would
    // refuse them.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) wrongType("an unsigned integer"); // negative
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && d >= 0 && d < 18446744073709551616.0)
            return static_cast<std::uint64_t>(d);
    }
    wrongType("an unsigned integer");
}

template <> double as<double>(const Json& v) {
    // Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
    if (!v.is_number()) wrongType("a number");
    return v.get<double>();
}

template <> std::string as<std::string>(const Json& v) {
    if (!v.is_string()) wrongType("a text");
    return v.get<std::string>();
}

template <> Uuid as<Uuid>(const Json& v) {
    auto u = Uuid::parse(as<std::string>(v));
    if (!u) wrongType("a UUID");
    return *u;
}

template <> DateTime as<DateTime>(const Json& v) {
    return DateTime{as<double>(v)};
}

template <> Bytes as<Bytes>(const Json& v) {
    auto b = base64Decode(as<std::string>(v));
    if (!b) wrongType("Base64 data");
    return *b;
}

// Returns a reference to its argument, so the result must not outlive `v`; the same holds for
// `array`.
const Json& object(const Json& v) {
    if (!v.is_object()) wrongType("an object");
    return v;
}

const Json& array(const Json& v) {
    if (!v.is_array()) wrongType("a list");
    return v;
}

} // namespace sorv::json
