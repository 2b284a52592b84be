#include "platform/FileDates.h"

#include "platform/Xattr.h"
#include "values/PathText.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace sorv::FileDates {

bool setAdded(const std::string& url, DateTime date) {
    struct stat folder {};
    if (stat(path::deletingLastComponent(url).c_str(), &folder) != 0) return false;
    return setAdded(url, date, folder.st_dev, folder.st_ino);
}

bool setAdded(const std::string& url, DateTime date, unsigned long long folderDevice,
              unsigned long long folderInode) {
    const double t = date.unix();
    if (!std::isfinite(t)) return false;
    const double whole = std::floor(t);
    // 2^63 as a double; anything at or beyond it (or below -2^63) does not fit.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return false;
    const auto seconds = static_cast<std::int64_t>(whole);
    auto nanos = static_cast<std::int64_t>((t - whole) * 1e9);
    if (nanos > 999999999) nanos = 999999999;
    // "seconds nanos device:inode", each a plain decimal; written for every item an undo
    // puts back, so without the cost of a format string.
    char text[96];
    char* at = text;
    char* const end = text + sizeof text - 1;
    auto put = [&](auto value, char after) {
        at = std::to_chars(at, end, value).ptr;
        if (after) *at++ = after;
    };
    put(seconds, ' ');
    put(nanos, ' ');
    put(folderDevice, ':');
    put(folderInode, '\0');
    *at = '\0';
    return Xattr::set(url, kAddedAttribute, text);
}

std::optional<DateTime> recordedAdded(const std::string& url, unsigned long long folderDevice,
                                      unsigned long long folderInode) {
    auto v = Xattr::get(url, kAddedAttribute, 1, 95);
    if (!v) return std::nullopt;
    // The exact text `setAdded` writes, "seconds nanos device:inode"; anything else is no record.
    std::int64_t seconds = 0, nanos = 0;
    unsigned long long dev = 0, ino = 0;
    const char* at = v->data();
    const char* const end = v->data() + v->size();
    auto field = [&](auto& value, char after) {
        const auto [stop, ec] = std::from_chars(at, end, value);
        if (ec != std::errc() || stop == at) return false;
        at = stop;
        if (after == '\0') return at == end;
        if (at == end || *at != after) return false;
        ++at;
        return true;
    };
    if (!field(seconds, ' ') || !field(nanos, ' ') || !field(dev, ':') || !field(ino, '\0') || nanos < 0 ||
        nanos > 999999999)
        return std::nullopt;
    if (dev != folderDevice || ino != folderInode) return std::nullopt;
    return DateTime::fromUnix(static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9);
}

} // namespace sorv::FileDates
