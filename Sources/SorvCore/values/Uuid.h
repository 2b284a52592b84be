#pragma once
// A UUID: random version 4 values, written as upper-case text, read in either case.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    /// A random version 4 UUID from the kernel's random source.
    static Uuid random();
    /// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either letter case; anything else is absent.
    static std::optional<Uuid> parse(std::string_view text);
    /// The upper-case text form.
    std::string text() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

} // namespace sorv

template <> struct std::hash<sorv::Uuid> {
    size_t operator()(const sorv::Uuid& u) const noexcept {
        size_t h = 1469598103934665603ull;
        for (auto b : u.bytes)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
