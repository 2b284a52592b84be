/*
 * Produces 16-byte identifiers and converts them to and from text; what text() writes, parse()
 * reads back as an equal value.
 */
#include "values/Uuid.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

namespace sorv {

Uuid Uuid::random() {
    Uuid u;
    size_t filled = 0;
    while (filled < u.bytes.size()) {
        // One call may deliver fewer bytes than asked for, so the loop continues behind those
        // already filled; a call interrupted by a signal is repeated.
        const ssize_t n = getrandom(u.bytes.data() + filled, u.bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("No random numbers are available.");
        }
        filled += static_cast<size_t>(n);
    }
    // Byte 6 gets the high nibble 4 (the version) and byte 8 the top bits 10 (the variant): 0xFF
    // becomes 0x4F and 0xBF.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::optional<Uuid> Uuid::parse(std::string_view s) {
    if (s.size() != 36) return std::nullopt;
    Uuid u;
    size_t b = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Reading s[i + 1] stays in range: each group has an even number of digits, so a pair
        // never crosses a dash position or the end.
        const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes[b++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return u;
}

std::string Uuid::text() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0xF]);
    }
    return out;
}

} // namespace sorv
