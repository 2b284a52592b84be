/*
 * Decides whether a rule takes an item, in two steps. The constructor of Prepared turns the text
 * of each condition into folded strings, word lists, byte counts or date limits; its matches then
 * asks holds about one condition after another and combines the answers by the rule's match mode,
 * stopping as soon as the result is settled. The free matches functions build a Prepared for a
 * single question, so one test and a bulk run share the same code. Values and item texts must be
 * folded alike, or equal texts would no longer compare equal.
 */
#include "model/Matcher.h"

#include "model/ArchiveCheck.h"
#include "model/Glob.h"
#include "platform/ItemChecks.h"
#include "values/LocalTime.h"
#include "values/TextKey.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>

namespace sorv::Matcher {

namespace {

std::string asciiCase(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Names are mostly ASCII, where folding and lower case both come down to lowering the
// letters A-Z; the Unicode tables are needed only beyond.
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}
std::string folded(std::string_view s) {
    return isAscii(s) ? asciiCase(s, false) : TextKey::fold(s);
}
std::string lowered(std::string_view s) {
    return isAscii(s) ? asciiCase(s, false) : TextKey::lower(s);
}

// The value of a single-extension condition: lower case, without blanks and the dots around it.
std::string singleExtension(std::string_view value) {
    std::string v = lowered(TextKey::trimBlanks(value));
    const size_t first = v.find_first_not_of('.');
    // Only the outer dots go: ".tar.gz." becomes "tar.gz". A value of nothing but dots becomes
    // empty.
    return first == std::string::npos ? std::string() : v.substr(first, v.find_last_not_of('.') - first + 1);
}

bool hasSeparator(std::string_view value) {
    return value.find_first_of(",;") != std::string_view::npos;
}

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
        // Tests before multiplying, since an unsigned overflow would wrap round unnoticed.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    if (magnitude > limit) return std::nullopt;
    // A magnitude of 2^63 does not fit the signed type, so one is taken off before the conversion
    // and again after the negation.
    if (negative) return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    return static_cast<std::int64_t>(magnitude);
}

locale_t cLocale() {
    // Made once and kept for the life of the process, so that strtod_l reads a point as the
    // decimal mark whatever locale is set.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

std::optional<DateTime> chosenDate(ConditionField field, const FileItem& item, DateTime now) {
    switch (field) {
    case ConditionField::dateAdded:
        return item.dateAdded ? item.dateAdded : item.dateCreated;
    case ConditionField::dateCreated:
        return item.dateCreated;
    case ConditionField::dateModified:
        // A folder is judged by the newest change found inside it as well as its own date; a link
        // to a folder keeps its own date.
        if (item.isDirectory && !item.isSymlink)
            return FileItem::newestModification(item.url, item.dateModified, now);
        return item.dateModified;
    case ConditionField::dateOpened: {
        // The latest known date of the three counts, so a file never opened but added yesterday is
        // not taken for long unused.
        std::optional<DateTime> latest;
        for (const auto& d : {item.dateOpened, item.dateAdded, item.dateModified})
            if (d && (!latest || *d > *latest)) latest = d;
        return latest;
    }
    default:
        return std::nullopt;
    }
}

std::string_view itemType(const FileItem& item) {
    // Order matters: a link may also carry the folder flag, and so may a package, so the narrower
    // words come first.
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

std::vector<std::string> list(std::string_view value) {
    std::vector<std::string> out;
    size_t i = 0;
    // i may equal the size for one last, empty piece, which is dropped; j + 1 then carries i past
    // the end and stops the loop.
    while (i <= value.size()) {
        size_t j = value.find_first_of(",;", i);
        if (j == std::string_view::npos) j = value.size();
        const std::string_view piece = TextKey::trimBlanks(value.substr(i, j - i));
        if (!piece.empty()) {
            std::string p = TextKey::lower(piece);
            // One dot only, so "..gz" keeps its second; a lone "." leaves nothing and is dropped.
            if (!p.empty() && p.front() == '.') p.erase(0, 1);
            if (!p.empty()) out.push_back(std::move(p));
        }
        i = j + 1;
    }
    return out;
}

std::optional<DateTime> threshold(std::string_view value, std::string_view unit, DateTime now) {
    const auto n = wholeNumber(TextKey::trimBlanks(value));
    if (!n || *n < 0) return std::nullopt;
    const std::string u = TextKey::lower(unit);
    if (u == "hours" || u == "hour") {
        if (*n > std::numeric_limits<std::int64_t>::max() / 3600) return std::nullopt;
        return now.adding(-3600.0 * static_cast<double>(*n));
    }
    if (u == "weeks" || u == "week") {
        if (*n > std::numeric_limits<std::int64_t>::max() / 7) return std::nullopt;
        return LocalTime::before(now, LocalTime::Unit::days, *n * 7);
    }
    if (u == "months" || u == "month") return LocalTime::before(now, LocalTime::Unit::months, *n);
    if (u == "years" || u == "year") return LocalTime::before(now, LocalTime::Unit::years, *n);
    return LocalTime::before(now, LocalTime::Unit::days, *n);
}

std::optional<double> bytes(std::string_view value, std::string_view unit) {
    // A comma is read as the decimal mark, so "1,500" is 1.5; "1,500.5" is refused, because the
    // number ends at the second point.
    std::string v(value);
    for (char& c : v)
        if (c == ',') c = '.';
    const std::string t(TextKey::trimBlanks(v));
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

namespace {

// The text operators with the condition's value already folded.
bool textFolded(ConditionOp op, const std::string& v, std::string_view subject,
                std::optional<std::string_view> alternative) {
    const std::string s = folded(subject);
    const std::optional<std::string> a =
        alternative ? std::optional<std::string>(folded(*alternative)) : std::nullopt;
    auto endsWith = [&](const std::string& x) {
        return x.size() >= v.size() && x.compare(x.size() - v.size(), v.size(), v) == 0;
    };
    // "is" needs one of the two subjects to match and "isNot" needs both to differ, so they stay
    // opposites: "report" against "Report.pdf" and "Report" holds through the second. An empty
    // value satisfies doesNotContain but never contains, startsWith, endsWith or matches; without
    // those tests it would be found in every text.
    switch (op) {
    case ConditionOp::is:
        return s == v || (a && *a == v);
    case ConditionOp::isNot:
        return s != v && (!a || *a != v);
    case ConditionOp::contains:
        return !v.empty() && s.find(v) != std::string::npos;
    case ConditionOp::doesNotContain:
        return v.empty() || s.find(v) == std::string::npos;
    case ConditionOp::startsWith:
        return !v.empty() && s.compare(0, v.size(), v) == 0;
    case ConditionOp::endsWith:
        return !v.empty() && (endsWith(s) || (a && endsWith(*a)));
    case ConditionOp::matches:
        return !v.empty() && Glob::matches(v, s);
    default:
        return false;
    }
}

} // namespace

bool text(const Condition& c, std::string_view subject, std::optional<std::string_view> alternative) {
    return textFolded(c.op, folded(c.value), subject, alternative);
}

Prepared::Prepared(const Rule& rule, DateTime now) : m_rule(&rule), m_now(now) {
    m_conditions.reserve(rule.conditions.size());
    auto add = [&](const Condition& c) {
        Ready r;
        // Points into the rule's own vector, so conditions must not be added or removed while this
        // object is in use.
        r.condition = &c;
        r.listed = hasSeparator(c.value);
        switch (c.field) {
        case ConditionField::name:
        case ConditionField::source:
            r.folded = folded(c.value);
            break;
        case ConditionField::fileExtension:
            if (r.listed)
                r.words = list(c.value);
            else
                r.single = singleExtension(c.value);
            break;
        case ConditionField::kind:
            if (r.listed) r.words = list(c.value);
            r.single = lowered(c.value);
            // Each kind's answer once, rather than its name lowered for every item.
            for (const FileKind kind : allFileKinds) {
                const std::string name = lowered(raw(kind));
                // Pushed in the order of allFileKinds and later indexed by position(item.kind), so
                // the two must number the kinds alike.
                r.kinds.push_back((r.listed && contains(r.words, name)) || r.single == name);
            }
            break;
        case ConditionField::tag: {
            const std::string_view v = TextKey::trimBlanks(c.value);
            // A blank value leaves this empty; holds then asks whether the item has any tag at
            // all.
            if (!v.empty()) r.folded = folded(v);
            break;
        }
        case ConditionField::itemType:
            r.words = list(c.value);
            break;
        case ConditionField::size:
            r.bytes = bytes(c.value, c.unit);
            break;
        case ConditionField::dateAdded:
        case ConditionField::dateCreated:
        case ConditionField::dateModified:
        case ConditionField::dateOpened:
            r.limit =
                threshold(c.value, c.unit.empty() ? std::string_view("days") : std::string_view(c.unit), now);
            break;
        case ConditionField::unzippedCopy:
            break;
        }
        m_conditions.push_back(std::move(r));
    };
    // Two passes put the disk check last and otherwise keep the rule's order. The answer does not
    // depend on that order, only the work done.
    for (const auto& c : rule.conditions)
        if (c.field != ConditionField::unzippedCopy) add(c);
    for (const auto& c : rule.conditions)
        if (c.field == ConditionField::unzippedCopy) add(c);
}

bool Prepared::holds(const Ready& r, const FileItem& item) const {
    const Condition& c = *r.condition;
    // Fields compared with a word or a list work out a plain hit and turn it round for isNot; any
    // other operator there counts as "is".
    const bool invert = c.op == ConditionOp::isNot;
    switch (c.field) {
    case ConditionField::name:
        return textFolded(c.op, r.folded, item.name, std::string_view(item.baseName()));
    case ConditionField::source:
        return textFolded(c.op, r.folded, joined(item.whereFrom), std::nullopt);
    case ConditionField::fileExtension: {
        const bool hit = r.listed ? contains(r.words, item.ext) : r.single == item.ext;
        return hit != invert;
    }
    case ConditionField::kind: {
        const bool hit = r.kinds[position(item.kind)] != 0;
        return hit != invert;
    }
    case ConditionField::tag: {
        bool hit = false;
        if (TextKey::trimBlanks(c.value).empty()) {
            hit = !item.tags.empty();
        } else {
            for (const auto& t : item.tags)
                hit = hit || folded(t) == r.folded;
        }
        return hit != invert;
    }
    case ConditionField::itemType: {
        const std::string_view word = itemType(item);
        // A package also answers to "file", so "is not file" leaves packages out.
        const bool hit = contains(r.words, word) || (word == "package" && contains(r.words, "file"));
        return hit != invert;
    }
    case ConditionField::size: {
        if (!r.bytes) return false;
        const double size = static_cast<double>(
            item.isDirectory && item.size == 0 ? ItemChecks::folderSize(item.url) : item.size);
        // Both comparisons are strict: an item of exactly 1,000,000 bytes is neither below nor
        // above 1 MB.
        return c.op == ConditionOp::lessThan ? size < *r.bytes : size > *r.bytes;
    }
    case ConditionField::dateAdded:
    case ConditionField::dateCreated:
    case ConditionField::dateModified:
    case ConditionField::dateOpened: {
        const auto date = chosenDate(c.field, item, m_now);
        // A missing date or an unreadable limit fails both directions, so such an item is neither
        // recent nor old.
        if (!date || !r.limit) return false;
        // A date exactly on the limit counts as within the period, so the two branches never
        // overlap.
        if (c.op == ConditionOp::withinLast) return *date >= *r.limit;
        return *date < *r.limit;
    }
    case ConditionField::unzippedCopy: {
        const bool copy = !item.isDirectory && ArchiveCheck::hasUnpackedCopy(item.url);
        return c.op == ConditionOp::doesNotExist ? !copy : copy;
    }
    }
    return false;
}

bool Prepared::matches(const FileItem& item) const {
    // Without this, a rule in "any" mode with no conditions would fall through to the last line
    // and take nothing.
    if (m_rule->conditions.empty()) return true;
    for (const Ready& r : m_conditions) {
        const bool hit = holds(r, item);
        switch (m_rule->match) {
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
    // Reached when nothing settled the answer early: under "all" no condition failed, under "none"
    // no condition held, and under "any" none held either, which means no.
    return m_rule->match != MatchMode::any;
}

bool matches(const Condition& condition, const FileItem& item, DateTime now) {
    Rule one;
    one.match = MatchMode::all;
    // The copy held by this local rule lives until the answer is worked out, which Prepared relies
    // on because it keeps pointers.
    one.conditions = {condition};
    return Prepared(one, now).matches(item);
}

bool matches(const Rule& rule, const FileItem& item, DateTime now) {
    return Prepared(rule, now).matches(item);
}

} // namespace sorv::Matcher
