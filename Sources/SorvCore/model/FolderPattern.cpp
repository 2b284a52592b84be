#include "model/FolderPattern.h"

#include "model/FileItem.h"
#include "platform/WhereFrom.h"
#include "values/LocalTime.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sorv::Planner {

namespace {

std::string upper(std::string_view s) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// A token's value, or nothing when the text between braces is no token.
std::optional<std::string> tokenValue(std::string_view token, const TokenValues& v, DateTime date,
                                      int counter) {
    auto posix = [&](std::string_view format) { return fmt(format, date, kPosixLocale); };
    if (token == "kind") return v.kindFolder;
    if (token == "ext") return v.ext.empty() ? std::string("No extension") : v.ext;
    if (token == "EXT") return v.ext.empty() ? std::string("No extension") : upper(v.ext);
    if (token == "year") return posix("yyyy");
    if (token == "month") return posix("MM");
    if (token == "monthName") return fmt("MMMM", date, userLocaleId());
    if (token == "day") return posix("dd");
    if (token == "date") return posix("yyyy-MM-dd");
    if (token == "time") return posix("HH.mm");
    if (token == "name") return v.name;
    if (token == "source") return v.source.value_or("Unknown source");
    if (token == "counter") return std::to_string(counter);
    return std::nullopt;
}

icu::UnicodeString unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

} // namespace

std::string expand(std::string_view pattern, const TokenValues& values, DateTime date, int counter) {
    if (pattern.find('{') == std::string_view::npos) return std::string(pattern);
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '{') {
            const size_t close = pattern.find('}', i + 1);
            if (close != std::string_view::npos) {
                if (auto value = tokenValue(pattern.substr(i + 1, close - i - 1), values, date, counter)) {
                    for (char ch : *value)
                        out += (ch == '/' || ch == ':') ? '-' : ch;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::string folder(std::string_view pattern, const std::string& root, const TokenValues& values,
                   DateTime date, int counter) {
    std::string_view rest = TextKey::trimBlanks(pattern);
    // The base is decided from the pattern as written: an item's own name or download host
    // ("~.pdf", a host "~") must never turn into the home folder.
    std::string home;
    std::string_view base = root;
    if (rest == "~" || rest.starts_with("~/")) {
        base = home = path::homeDirectory();
        rest.remove_prefix(rest == "~" ? 1 : 2);
    }
    const std::string expanded = expand(rest, values, date, counter);
    std::string result = path::standardize(base);
    result.reserve(result.size() + expanded.size() + 1);
    std::string_view all = expanded;
    size_t i = 0;
    while (i <= all.size()) {
        size_t j = all.find('/', i);
        if (j == std::string_view::npos) j = all.size();
        const std::string_view piece = TextKey::trimBlanks(all.substr(i, j - i));
        // A NUL would cut the path short in every system call, so the folder on disk would
        // not be the one shown; such a piece is dropped like "." and "..". Each piece is
        // added as `path::appending` would, in place.
        if (!piece.empty() && piece != "." && piece != ".." && piece.find('\0') == std::string_view::npos) {
            if (!result.empty() && result.back() != '/') result += '/';
            result += piece;
        }
        i = j + 1;
    }
    return result;
}

TokenValues tokenValues(const FileItem& item) {
    return {.kindFolder = std::string(folderName(item.kind)),
            .ext = item.ext,
            .name = item.baseName(),
            .source = WhereFrom::host(item.whereFrom)};
}

std::string expand(std::string_view pattern, const FileItem& item, DateTime date, int counter) {
    if (pattern.find('{') == std::string_view::npos) return std::string(pattern);
    return expand(pattern, tokenValues(item), date, counter);
}

std::string folder(std::string_view pattern, const std::string& root, const FileItem& item, DateTime date,
                   int counter) {
    return folder(pattern, root, tokenValues(item), date, counter);
}

std::string datedFolderName(DateTime date) {
    return "Tidied " + fmt("yyyy-MM-dd 'at' HH.mm", date, kPosixLocale);
}

std::string userLocaleId() {
    std::string name;
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (const size_t cut = name.find_first_of(".@"); cut != std::string::npos) name.resize(cut);
    if (name.empty() || name == "C" || name == "POSIX") return std::string(kPosixLocale);
    return name;
}

namespace {

// The number-only patterns the tokens use, written without a full ICU format run (which
// costs more than the rest of an item's plan): the zone's offset at the moment and the
// proleptic civil date of the local day, exactly as ICU's calendar works them out.
enum class Numeric { none, year, month, day, date, time };

Numeric numericPattern(std::string_view format, std::string_view localeId) {
    if (localeId != kPosixLocale) return Numeric::none;
    if (format == "yyyy") return Numeric::year;
    if (format == "MM") return Numeric::month;
    if (format == "dd") return Numeric::day;
    if (format == "yyyy-MM-dd") return Numeric::date;
    if (format == "HH.mm") return Numeric::time;
    return Numeric::none;
}

void twoDigits(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

// The text, or absent where only ICU's calendar can say (before the Gregorian calendar
// was in use, after year 9999, or when the zone cannot tell its offset).
std::optional<std::string> numericText(Numeric kind, double millis, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0, dstOffset = 0;
    zone.getOffset(millis, false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) return std::nullopt;
    constexpr double kDay = 86400000.0;
    double localMillis = millis;
    localMillis += rawOffset + dstOffset;
    const double days = std::floor(localMillis / kDay);
    // 1583-01-01 and 9999-12-31 as days from 1970-01-01.
    if (!(days >= -141349.0 && days <= 2932896.0)) return std::nullopt;
    const auto millisInDay = static_cast<int32_t>(localMillis - days * kDay);
    // Days to a civil date, counted in 400-year eras from 0000-03-01.
    const long long z = static_cast<long long>(days) + 719468;
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    std::string out;
    auto putYear = [&] {
        twoDigits(out, year / 100);
        twoDigits(out, year % 100);
    };
    switch (kind) {
    case Numeric::none:
        return std::nullopt;
    case Numeric::year:
        putYear();
        break;
    case Numeric::month:
        twoDigits(out, month);
        break;
    case Numeric::day:
        twoDigits(out, day);
        break;
    case Numeric::date:
        putYear();
        out += '-';
        twoDigits(out, month);
        out += '-';
        twoDigits(out, day);
        break;
    case Numeric::time:
        twoDigits(out, millisInDay / 3600000);
        out += '.';
        twoDigits(out, millisInDay / 60000 % 60);
        break;
    }
    return out;
}

struct Formatter {
    std::unique_ptr<icu::SimpleDateFormat> icu;
    Numeric numeric = Numeric::none;
};

// The formatter of a format, a locale and a zone, made on first use; null when ICU cannot make it.
Formatter* lookUp(std::unordered_map<std::string, Formatter>& formatters, std::string key,
                  std::string_view format, std::string_view localeId, const std::string& zone) {
    auto it = formatters.find(key);
    if (it == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(std::string(localeId).c_str());
        auto formatter = std::make_unique<icu::SimpleDateFormat>(unicode(format), locale, status);
        if (U_FAILURE(status)) return nullptr;
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(unicode(zone)));
        it = formatters
                 .emplace(std::move(key), Formatter{std::move(formatter), numericPattern(format, localeId)})
                 .first;
    }
    return &it->second;
}

// The zone of this thread's `SameZone`, while one lives.
thread_local const std::string* t_sameZone = nullptr;

} // namespace

SameZone::SameZone() : m_zone(LocalTime::zoneId()), m_outer(t_sameZone) {
    t_sameZone = &m_zone;
}

SameZone::~SameZone() {
    t_sameZone = m_outer;
}

std::string fmt(std::string_view format, DateTime date, std::string_view localeId) {
    const std::string zone = t_sameZone ? *t_sameZone : LocalTime::zoneId();
    // ICU formatters keep a calendar that formatting changes, so they are never shared
    // between threads; the cache is per thread and lives as long as the thread. A plan asks
    // for one format again and again: the one asked last is found without a key.
    thread_local std::unordered_map<std::string, Formatter> formatters;
    thread_local struct {
        std::string format, localeId, zone;
        Formatter* formatter = nullptr;
    } last;
    Formatter* found =
        last.formatter && last.format == format && last.localeId == localeId && last.zone == zone
            ? last.formatter
            : nullptr;
    if (!found) {
        std::string key;
        key.reserve(format.size() + localeId.size() + zone.size() + 2);
        key.append(format).append("|").append(localeId).append("|").append(zone);
        found = lookUp(formatters, std::move(key), format, localeId, zone);
        if (!found) return {};
        last.format = format;
        last.localeId = localeId;
        last.zone = zone;
        last.formatter = found;
    }
    const double millis = date.unix() * 1000.0;
    if (found->numeric != Numeric::none)
        if (auto text = numericText(found->numeric, millis, found->icu->getTimeZone())) return *text;
    icu::UnicodeString text;
    found->icu->format(millis, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace sorv::Planner
