#pragma once
// Strict JSON reading and writing on nlohmann::json.
//
// Records read from JSON fail whole when a value has the wrong type: these helpers throw
// `JsonError` for that, and records let it pass. Integers and reals are told apart
// (a real with a fraction never fills an integer field), unsigned 64-bit values stay exact,
// and encoding refuses non-finite numbers and invalid UTF-8 rather than write garbage.
// Objects keep their keys sorted, which is also the order rule files are written in.
//
// Records plug in by specialising `sorv::json::as<T>` (reading) and providing
// `sorv::toJson(const T&)` (writing).

#include "values/Bytes.h"
#include "values/DateTime.h"
#include "values/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorv {

using Json = nlohmann::json;

class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace json {

/// Parses a whole document (any JSON value, bare scalars included). Throws JsonError.
Json parse(std::string_view text);
/// Encodes a value; `indent` < 0 writes it on one line. Throws JsonError for a non-finite
/// number or invalid UTF-8 anywhere in it.
std::string dump(const Json& value, int indent = -1);

/// Converts one value strictly; throws JsonError when its type is wrong.
template <class T> T as(const Json& value);

template <> bool as<bool>(const Json& value);
template <> std::int64_t as<std::int64_t>(const Json& value);
template <> int as<int>(const Json& value);
template <> std::uint64_t as<std::uint64_t>(const Json& value);
template <> double as<double>(const Json& value);
template <> std::string as<std::string>(const Json& value);
template <> Uuid as<Uuid>(const Json& value);         // UUID text, either case
template <> DateTime as<DateTime>(const Json& value); // seconds since 2001
template <> Bytes as<Bytes>(const Json& value);       // Base64 text

/// The value itself when it is an object; throws JsonError otherwise.
const Json& object(const Json& value);
/// The value itself when it is an array; throws JsonError otherwise.
const Json& array(const Json& value);

/// Missing key or null: absent. Present with a wrong type: throws.
template <class T> std::optional<T> optional(const Json& obj, std::string_view key) {
    const Json& o = object(obj);
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    return as<T>(*it);
}

/// Missing key or null: throws. Present with a wrong type: throws.
template <class T> T required(const Json& obj, std::string_view key) {
    auto v = optional<T>(obj, key);
    if (!v) throw JsonError("The key “" + std::string(key) + "” is missing.");
    return std::move(*v);
}

/// Lenient reading: missing key or null gives the fallback; a wrong type still throws.
template <class T> T value(const Json& obj, std::string_view key, T fallback) {
    auto v = optional<T>(obj, key);
    return v ? std::move(*v) : std::move(fallback);
}

/// An array of T; every element must convert.
template <class T> std::vector<T> arrayOf(const Json& value) {
    std::vector<T> out;
    for (const auto& e : array(value))
        out.push_back(as<T>(e));
    return out;
}

} // namespace json

inline Json toJson(const Uuid& u) {
    return u.text();
}
inline Json toJson(const DateTime& d) {
    return d.sinceReference;
}
inline Json toJson(const Bytes& b) {
    return base64Encode(b);
}

} // namespace sorv
