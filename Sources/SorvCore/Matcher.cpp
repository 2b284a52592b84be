/*
 * Decides whether an item meets a rule. The rule overload of matches() runs the conditions one by
 * one and combines the hits by the rule's match mode; the condition overload picks the item's
 * value by field and hands it to text(), dateRule() or a comparison of its own. Values arrive as
 * the text of the condition and are parsed at each call by list(), threshold() and bytes(). A size
 * or date limit that cannot be read makes its condition false rather than raising an error.
 */
#include "Matcher.h"

#include "ArchiveCheck.h"
#include "Glob.h"
#include "TextKey.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>

namespace sorv::Matcher {

namespace {

std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string asciiCase(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool hasSeparator(std::string_view value) { return value.find_first_of(",;") != std::string_view::npos; }

bool contains(const std::vector<std::string>& l, std::string_view s) {
    for (const auto& e : l)
        if (e == s) return true;
    return false;
}

// A strict whole number: an optional sign and at least one digit, within 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap unnoticed.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    if (magnitude > limit) return std::nullopt;
    // The magnitude 2^63 does not fit the signed type, so 1 is taken off before the cast and again
    // after it: -(2^63 - 1) - 1 is the smallest 64-bit value.
    if (negative) return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    return static_cast<std::int64_t>(magnitude);
}

// Goes back `amount` steps of `field` in the current time zone; absent when the calendar
// cannot form the date.
std::optional<DateTime> calendarBack(DateTime now, UCalendarDateFields field, std::int64_t amount) {
    if (amount > std::numeric_limits<int32_t>::max()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone, so it must not be deleted here.
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // A wall time skipped by a clock change becomes the next valid moment; one that occurs twice
    // means the first of the two.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // ICU keeps whole milliseconds: step from them and apply only the difference to `now`,
    // so a step of zero gives `now` exactly, fraction and all.
    const double wholeMs = std::floor(now.unix() * 1000.0);
    calendar.setTime(wholeMs, status);
    if (field == UCAL_DATE) {
        // Set the day rather than add to it: ICU's day arithmetic keeps the old zone offset
        // in a repeated hour, while setting the fields resolves the wall time with the
        // options above. Months and years are added, which pins the day to the month's end.
        const int32_t day = calendar.get(UCAL_DATE, status);
        if (amount > std::numeric_limits<int32_t>::max() - 31) return std::nullopt;
        // The day may fall to zero or below, and the lenient calendar then counts back into the
        // month before. From 3 March, 5 days back sets day -2, which is 26 February in a common
        // year.
        calendar.set(UCAL_DATE, day - static_cast<int32_t>(amount));
    } else {
        calendar.add(field, -static_cast<int32_t>(amount), status);
    }
    const UDate result = calendar.getTime(status);
    // ICU calls do nothing once the status holds an error, so this one test covers the steps
    // above.
    if (U_FAILURE(status) || !std::isfinite(result)) return std::nullopt;
    return now.adding((result - wholeMs) / 1000.0);
}

// Made once and kept for the life of the process. It fixes "." as the decimal point for bytes(),
// whatever locale the user runs in.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

std::optional<DateTime> chosenDate(ConditionField field, const FileItem& item, DateTime now) {
    switch (field) {
    case ConditionField::dateAdded: return item.dateAdded ? item.dateAdded : item.dateCreated;
    case ConditionField::dateCreated: return item.dateCreated;
    case ConditionField::dateModified:
        if (item.isDirectory && !item.isSymlink) return FileItem::newestModification(item.url, item.dateModified, now);
        return item.dateModified;
    case ConditionField::dateOpened: {
        std::optional<DateTime> latest;
        for (const auto& d : {item.dateOpened, item.dateAdded, item.dateModified})
            if (d && (!latest || *d > *latest)) latest = d;
        return latest;
    }
    default: return std::nullopt;
    }
}

// Any operator other than withinLast means "older than". A date exactly on the limit is within the
// last period and not older. Without a date or a readable limit both forms are false, so one is
// not simply the negation of the other.
bool dateRule(const Condition& c, const FileItem& item, DateTime now) {
    const auto date = chosenDate(c.field, item, now);
    if (!date) return false;
    const auto limit = threshold(c.value, c.unit.empty() ? std::string_view("days") : std::string_view(c.unit), now);
    if (!limit) return false;
    if (c.op == ConditionOp::withinLast) return *date >= *limit;
    return *date < *limit;
}

// The order matters where several flags are set: a link is an alias whatever it points at, and a
// package is named before the plain folder test can claim it.
std::string_view itemType(const FileItem& item) {
    if (item.isSymlink) return "alias";
    if (item.isPackage) return "package";
    if (item.isDirectory) return "folder";
    return "file";
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ' ';
        out += parts[i];
    }
    return out;
}

} // namespace

// Pieces are trimmed, lowered and freed of one leading dot, and empty ones are dropped: ".JPG;
// png,," gives "jpg" and "png". The result can be empty, which then matches nothing.
std::vector<std::string> list(std::string_view value) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= value.size()) {
        size_t j = value.find_first_of(",;", i);
        if (j == std::string_view::npos) j = value.size();
        const std::string_view piece = trimSpacesAndTabs(value.substr(i, j - i));
        if (!piece.empty()) {
            std::string p = TextKey::lower(piece);
            if (!p.empty() && p.front() == '.') p.erase(0, 1);
            if (!p.empty()) out.push_back(std::move(p));
        }
        i = j + 1;
    }
    return out;
}

// Hours are a fixed 3600 seconds each, while the other units step through the calendar and keep
// the wall time. Across a clock change "24 hours" and "1 day" therefore give different moments.
// Negative or unreadable numbers give no limit, and a unit not known here counts as days.
std::optional<DateTime> threshold(std::string_view value, std::string_view unit, DateTime now) {
    const auto n = wholeNumber(trimSpacesAndTabs(value));
    if (!n || *n < 0) return std::nullopt;
    const std::string u = TextKey::lower(unit);
    if (u == "hours" || u == "hour") {
        if (*n > std::numeric_limits<std::int64_t>::max() / 3600) return std::nullopt;
        return now.adding(-3600.0 * static_cast<double>(*n));
    }
    if (u == "weeks" || u == "week") {
        // Keeps the multiplication by 7 below from overflowing; calendarBack then applies its own,
        // tighter limit.
        if (*n > std::numeric_limits<std::int64_t>::max() / 7) return std::nullopt;
        return calendarBack(now, UCAL_DATE, *n * 7);
    }
    if (u == "months" || u == "month") return calendarBack(now, UCAL_MONTH, *n);
    if (u == "years" || u == "year") return calendarBack(now, UCAL_YEAR, *n);
    return calendarBack(now, UCAL_DATE, *n);
}

// A comma is read as the decimal mark, not as a thousands separator: "1,5" with "GB" gives 1.5e9.
// Units are powers of 1000, and a missing or unknown one means bytes.
std::optional<double> bytes(std::string_view value, std::string_view unit) {
    std::string v(value);
    for (char& c : v)
        if (c == ',') c = '.';
    const std::string t(trimSpacesAndTabs(v));
    // strtod would skip leading white space of any kind; the whole text must be the number.
    if (t.empty() || std::isspace(static_cast<unsigned char>(t.front()))) return std::nullopt;
    char* end = nullptr;
    const double number = strtod_l(t.c_str(), &end, cLocale());
    if (end != t.c_str() + t.size()) return std::nullopt;
    const std::string u = asciiCase(unit, true);
    if (u == "GB") return number * 1e9;
    if (u == "MB") return number * 1e6;
    if (u == "KB") return number * 1e3;
    return number;
}

// The alternative, such as a name without its extension, counts only for is, isNot and endsWith;
// isNot needs both texts to differ. An empty value is found nowhere, so contains is false and
// doesNotContain true, but is still equals an empty subject.
bool text(const Condition& c, std::string_view subject, std::optional<std::string_view> alternative) {
    const std::string s = TextKey::fold(subject);
    const std::optional<std::string> a =
        alternative ? std::optional<std::string>(TextKey::fold(*alternative)) : std::nullopt;
    const std::string v = TextKey::fold(c.value);
    auto endsWith = [&](const std::string& x) {
        return x.size() >= v.size() && x.compare(x.size() - v.size(), v.size(), v) == 0;
    };
    switch (c.op) {
    case ConditionOp::is: return s == v || (a && *a == v);
    case ConditionOp::isNot: return s != v && (!a || *a != v);
    case ConditionOp::contains: return !v.empty() && s.find(v) != std::string::npos;
    case ConditionOp::doesNotContain: return v.empty() || s.find(v) == std::string::npos;
    case ConditionOp::startsWith: return !v.empty() && s.compare(0, v.size(), v) == 0;
    case ConditionOp::endsWith: return !v.empty() && (endsWith(s) || (a && endsWith(*a)));
    case ConditionOp::matches: return !v.empty() && Glob::matches(v, s);
    default: return false;
    }
}

bool matches(const Condition& c, const FileItem& item, DateTime now) {
    const bool invert = c.op == ConditionOp::isNot;
    switch (c.field) {
    case ConditionField::name: return text(c, item.name, std::string_view(item.baseName()));
    case ConditionField::source: return text(c, joined(item.whereFrom), std::nullopt);
    case ConditionField::fileExtension: {
        bool hit;
        if (hasSeparator(c.value)) {
            hit = contains(list(c.value), item.ext);
        } else {
            std::string v = TextKey::lower(trimSpacesAndTabs(c.value));
            const size_t first = v.find_first_not_of('.');
            // Dots are stripped at both ends but kept inside: "..tar.gz." becomes "tar.gz". An
            // empty value or one of dots alone becomes empty and so hits items without an
            // extension, which a list cannot do.
            v = first == std::string::npos ? std::string() : v.substr(first, v.find_last_not_of('.') - first + 1);
            hit = v == item.ext;
        }
        return hit != invert;
    }
    case ConditionField::kind: {
        const std::string kind = TextKey::lower(raw(item.kind));
        const bool hit = (hasSeparator(c.value) && contains(list(c.value), kind)) || TextKey::lower(c.value) == kind;
        return hit != invert;
    }
    case ConditionField::tag: {
        const std::string_view v = trimSpacesAndTabs(c.value);
        bool hit = false;
        // An empty value asks whether there is any tag at all, so isNot then finds untagged items.
        if (v.empty()) {
            hit = !item.tags.empty();
        } else {
            const std::string fv = TextKey::fold(v);
            for (const auto& t : item.tags) hit = hit || TextKey::fold(t) == fv;
        }
        return hit != invert;
    }
    case ConditionField::itemType: {
        const auto words = list(c.value);
        const std::string_view word = itemType(item);
        // A package also answers to "file", but not to "folder".
        const bool hit = contains(words, word) || (word == "package" && contains(words, "file"));
        return hit != invert;
    }
    case ConditionField::size: {
        const auto limit = bytes(c.value, c.unit);
        if (!limit) return false;
        // A folder is measured only when its recorded size is 0. An item exactly at the limit is
        // neither smaller nor larger, so it fails both comparisons.
        const double size = static_cast<double>(
            item.isDirectory && item.size == 0 ? FileItem::folderSize(item.url) : item.size);
        return c.op == ConditionOp::lessThan ? size < *limit : size > *limit;
    }
    case ConditionField::dateAdded:
    case ConditionField::dateCreated:
    case ConditionField::dateModified:
    case ConditionField::dateOpened: return dateRule(c, item, now);
    case ConditionField::unzippedCopy: {
        const bool copy = !item.isDirectory && ArchiveCheck::hasUnpackedCopy(item.url);
        return c.op == ConditionOp::doesNotExist ? !copy : copy;
    }
    }
    return false;
}

bool matches(const Rule& rule, const FileItem& item, DateTime now) {
    // A rule without conditions fits every item, even in the mode "any", where the loop alone
    // would give false.
    if (rule.conditions.empty()) return true;
    // The test for an unzipped copy goes last, so it is skipped when another condition has already
    // settled the answer. The pointers refer into rule.conditions, which must stay unchanged
    // during the loop.
    std::vector<const Condition*> ordered;
    ordered.reserve(rule.conditions.size());
    for (const auto& c : rule.conditions)
        if (c.field != ConditionField::unzippedCopy) ordered.push_back(&c);
    for (const auto& c : rule.conditions)
        if (c.field == ConditionField::unzippedCopy) ordered.push_back(&c);
    for (const Condition* c : ordered) {
        const bool hit = matches(*c, item, now);
        switch (rule.match) {
        case MatchMode::all:
            if (!hit) return false;
            break;
        case MatchMode::any:
            if (hit) return true;
            break;
        case MatchMode::none:
            if (hit) return false;
            break;
        }
    }
    // No condition settled it early: for "all" each one hit and for "none" no one did, so both
    // succeed, while "any" found nothing.
    return rule.match != MatchMode::any;
}

} // namespace sorv::Matcher
