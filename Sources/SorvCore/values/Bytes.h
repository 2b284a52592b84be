#pragma once
// Raw bytes and their Base64 text (the form bytes take inside JSON).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

using Bytes = std::vector<std::uint8_t>;

std::string base64Encode(const Bytes& data);
/// Standard alphabet with "=" padding; any other character or a bad length is absent.
std::optional<Bytes> base64Decode(std::string_view text);

/// Lower-case hexadecimal text of the bytes.
std::string hexLower(const std::uint8_t* data, size_t size);
inline std::string hexLower(const Bytes& data) {
    return hexLower(data.data(), data.size());
}

} // namespace sorv
