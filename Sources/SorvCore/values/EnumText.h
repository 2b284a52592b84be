#pragma once
// Shared plumbing for enumerations stored as their case names: an enum's texts live in one
// array indexed by its value, lookup is exact (letter case counts, nothing trimmed), and
// JSON reading refuses any text that is not a case name, so a bad value fails its record.

#include "values/Json.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorv::enumtext {

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

template <class E, std::size_t N>
std::string_view text(const std::array<std::string_view, N>& texts, E value) {
    const auto i = static_cast<std::size_t>(value);
    assert(i < N);
    return texts[i];
}

/// Reads a JSON text as a case name; throws JsonError naming what was expected.
template <class E, std::size_t N>
E fromJson(const std::array<std::string_view, N>& names, const Json& value, std::string_view what) {
    const auto t = json::as<std::string>(value);
    if (auto e = fromRaw<E>(names, t)) return *e;
    throw JsonError("“" + t + "” is not a " + std::string(what) + ".");
}

} // namespace sorv::enumtext
