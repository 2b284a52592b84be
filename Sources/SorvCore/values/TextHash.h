#pragma once
// A hash for maps keyed by `std::string` that are asked with a `std::string_view` (with
// `std::equal_to<>`): a lookup by a piece of a longer text then makes no string of it.

#include <cstddef>
#include <functional>
#include <string_view>

namespace sorv {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace sorv
