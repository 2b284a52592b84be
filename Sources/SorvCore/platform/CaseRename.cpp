/*
 * Moves an item through a hidden name computed from both paths. rename and recover share no state:
 * they meet only because each computes the same name, so recover must get the same two paths in
 * the same order.
 */
#include "platform/CaseRename.h"

#include "platform/FileOps.h"
#include "platform/Hashing.h"
#include "values/Bytes.h"
#include "values/PathText.h"
#include "values/Uuid.h"

namespace sorv::CaseRename {

namespace {

constexpr const char* kPrefix = ".sorvane-rename-";

// A name-based UUID (version 8, the SHA-256 form): the first 16 bytes of the digest of
// both paths, NUL-separated since no path can hold a NUL.
Uuid derived(const std::string& from, const std::string& to) {
    std::string key = from;
    key.push_back('\0');
    key += to;
    const std::string hex = Hashing::sha256Text(key);
    Uuid u;
    // Two hex digits make one byte, so only the first 32 of the digest's 64 digits are used.
    for (size_t i = 0; i < u.bytes.size(); ++i)
        u.bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    // The high half becomes the version, 0x5C to 0x8C; in byte 8 the top two bits become the
    // variant, 0xFF to 0xBF.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x80);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

} // namespace

std::string temporaryPath(const std::string& from, const std::string& to) {
    return path::appending(path::deletingLastComponent(from), kPrefix + derived(from, to).text());
}

void rename(const std::string& from, const std::string& to) {
    const std::string temp = temporaryPath(from, to);
    FileOps::rename(from, temp);
    try {
        FileOps::rename(temp, to);
    } catch (...) {
        // The inner catch swallows a failed way back, so the throw below still passes on the
        // second rename's error.
        try {
            FileOps::rename(temp, from);
        } catch (...) {
        }
        throw;
    }
}

std::optional<std::string> recover(const std::string& from, const std::string& to) {
    const std::string temp = temporaryPath(from, to);
    if (!FileOps::exists(temp)) return std::nullopt;
    for (const std::string* name : {&from, &to}) {
        try {
            FileOps::rename(temp, *name);
            return *name;
        } catch (const std::exception&) {
        }
    }
    return temp;
}

} // namespace sorv::CaseRename
