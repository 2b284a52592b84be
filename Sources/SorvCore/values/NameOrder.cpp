#include "values/NameOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>

namespace sorv::NameOrder {

namespace {

constexpr unsigned char kFirst = 0x20, kLast = 0x7E; // printable ASCII
// The longest number (leading zeros left out) the table orders; ICU orders longer ones too,
// but in pieces, so a name holding one is left to ICU.
constexpr std::size_t kMaxDigits = 40;
// Key bytes: the levels' separator, then weights from 2 up, so that a shorter key that is a
// prefix of a longer one sorts first, as in ICU's keys.
constexpr char kLevelSeparator = '\x01';
constexpr unsigned char kFirstWeight = 2;
constexpr unsigned char kLengthBase = 0x10;

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

struct Collator {
    UCollator* handle = nullptr;
    explicit Collator(const std::string& localeId) {
        UErrorCode status = U_ZERO_ERROR;
        handle = ucol_open(localeId.c_str(), &status);
        if (U_FAILURE(status)) {
            close();
            return;
        }
        ucol_setAttribute(handle, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        if (U_FAILURE(status)) close();
    }
    ~Collator() { close(); }
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;
    void close() {
        if (handle) ucol_close(handle);
        handle = nullptr;
    }
    UCollationResult compare(std::string_view a, std::string_view b) const {
        UErrorCode status = U_ZERO_ERROR;
        return ucol_strcollUTF8(handle, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size()), &status);
    }
};

// One weight per character: its rank among the printable characters at the primary level,
// and its rank among those of equal primary weight at the tertiary level (the secondary
// level never tells them apart). Numbers take one primary rank of their own.
struct Table {
    std::array<unsigned char, 128> primary{}; // 0 for the digits
    std::array<unsigned char, 128> tertiary{};
    unsigned char number = 0;
};

// The key of a name of printable ASCII from the table, written into `key` (and `third` as
// scratch): primary weights, the separator, tertiary weights. False for any other name.
bool tableKey(const Table& table, std::string_view name, std::string& key, std::string& third) {
    key.clear();
    third.clear();
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (isDigit(c)) {
            std::size_t end = i;
            while (end < n && isDigit(static_cast<unsigned char>(name[end])))
                ++end;
            std::size_t start = i;
            while (start + 1 < end && name[start] == '0')
                ++start; // leading zeros do not count: "007" is 7
            const std::size_t digits = end - start;
            if (digits > kMaxDigits) return false;
            // By value: more digits sort later, then digit by digit.
            key += static_cast<char>(table.number);
            key += static_cast<char>(kLengthBase + digits);
            key.append(name.substr(start, digits));
            third += static_cast<char>(kFirstWeight);
            i = end;
            continue;
        }
        if (c < kFirst || c > kLast) return false;
        key += static_cast<char>(table.primary[c]);
        third += static_cast<char>(table.tertiary[c]);
        ++i;
    }
    key += kLevelSeparator;
    key += third;
    return true;
}

// What the locale changes of the root order, as single printable ASCII characters (`tailored`),
// or absent when it joins such characters into one (a contraction: "ch" in Czech), which one
// weight per character could not follow. The root order has no such contraction, and gives
// each of these characters one collation element of its own.
std::optional<std::array<bool, 128>> tailoredCharacters(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    USet* set = ucol_getTailoredSet(collator, &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::array<bool, 128> tailored{};
    bool joins = false;
    const int32_t count = uset_getItemCount(set);
    for (int32_t i = 0; i < count && !joins; ++i) {
        UChar32 start = 0, end = 0;
        std::array<UChar, 64> text{};
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length =
            uset_getItem(set, i, &start, &end, text.data(), static_cast<int32_t>(text.size()), &itemStatus);
        if (itemStatus == U_BUFFER_OVERFLOW_ERROR) continue; // a long string: no ASCII pair
        if (U_FAILURE(itemStatus)) {
            joins = true;
            continue;
        }
        if (length == 0) {
            for (UChar32 cp = std::max<UChar32>(start, kFirst); cp <= std::min<UChar32>(end, kLast); ++cp)
                tailored[static_cast<std::size_t>(cp)] = true;
        } else {
            joins = std::all_of(text.begin(), text.begin() + length,
                                [](UChar c) { return c >= kFirst && c <= kLast; });
        }
    }
    uset_close(set);
    if (joins) return std::nullopt;
    return tailored;
}

// Names that try the table where ICU is most particular: case, numbers with leading zeros,
// numbers against letters and punctuation, prefixes.
constexpr std::string_view kProbes[] = {
    "a",
    "A",
    "b",
    "B",
    "z",
    "Z",
    "a1",
    "a01",
    "a2",
    "a10",
    "A1",
    "a1b",
    "a1B",
    "a 1",
    "a-1",
    "a_b",
    "a.b",
    "a b",
    "ab",
    "aB",
    "Ab",
    "file 9.jpg",
    "file 10.jpg",
    "File 10.JPG",
    "x~",
    "x!",
    "x$",
    "x@",
    "0",
    "00",
    "x0",
    "x00",
    "9",
    "99999999999999999999",
    "1000000000000000000000000000000000000000",
    "[a]",
    "(a)",
    "{a}",
    "a'b",
    "a\"b",
    "a^b",
    "a`b",
    "a|b",
    "#1",
    "%1",
    "&1",
    "*1",
    "+1",
    ",1",
    ";1",
    "=1",
};

std::optional<Table> readTable(const std::string& localeId) {
    Collator collator(localeId);
    UCollator* c = collator.handle;
    if (!c) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto attribute = [&](UColAttribute a) { return ucol_getAttribute(c, a, &status); };
    if (attribute(UCOL_STRENGTH) != UCOL_TERTIARY ||
        attribute(UCOL_ALTERNATE_HANDLING) != UCOL_NON_IGNORABLE ||
        attribute(UCOL_FRENCH_COLLATION) != UCOL_OFF || attribute(UCOL_CASE_LEVEL) != UCOL_OFF ||
        attribute(UCOL_CASE_FIRST) != UCOL_OFF || U_FAILURE(status))
        return std::nullopt;
    const auto tailored = tailoredCharacters(c);
    if (!tailored) return std::nullopt;

    std::vector<std::string> chars;
    for (unsigned ch = kFirst; ch <= kLast; ++ch)
        if (!isDigit(static_cast<unsigned char>(ch))) chars.emplace_back(1, static_cast<char>(ch));
    auto at = [&](UColAttributeValue strength, auto&& work) {
        ucol_setStrength(c, strength);
        work();
        ucol_setStrength(c, UCOL_TERTIARY);
    };
    bool usable = true;
    Table table;
    at(UCOL_PRIMARY, [&] {
        for (const auto& ch : chars)
            usable = usable && collator.compare(ch, "") == UCOL_GREATER; // nothing ignorable
        std::stable_sort(chars.begin(), chars.end(), [&](const std::string& a, const std::string& b) {
            return collator.compare(a, b) == UCOL_LESS;
        });
        // Every number sits at one place among the characters: the smallest and a large one
        // agree on every character.
        const std::string big(kMaxDigits, '9');
        bool numberPlaced = false;
        unsigned rank = kFirstWeight;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const UCollationResult small = collator.compare("0", chars[i]);
            usable = usable && small != UCOL_EQUAL && collator.compare(big, chars[i]) == small;
            if (i > 0 && collator.compare(chars[i - 1], chars[i]) != UCOL_EQUAL) ++rank;
            if (small == UCOL_LESS && !numberPlaced) {
                table.number = static_cast<unsigned char>(rank);
                numberPlaced = true;
                ++rank;
            } else if (small == UCOL_GREATER && numberPlaced) {
                usable = false; // numbers would not be one place
            }
            table.primary[static_cast<unsigned char>(chars[i][0])] = static_cast<unsigned char>(rank);
        }
        if (!numberPlaced) table.number = static_cast<unsigned char>(rank + 1);
        // A character whose primary weights begin another's would not compare as one rank:
        // then that other one comes next in the order, and the first one followed by the
        // highest weight of all (U+FFFF's) would no longer sort before it.
        for (std::size_t i = 0; i + 1 < chars.size(); ++i)
            if (collator.compare(chars[i], chars[i + 1]) == UCOL_LESS)
                usable = usable && collator.compare(chars[i] + "\xEF\xBF\xBF", chars[i + 1]) == UCOL_LESS;
    });
    if (!usable) return std::nullopt;
    // Within characters of one primary weight: equal at the secondary level, ranked at the tertiary.
    for (std::size_t i = 0; i < chars.size();) {
        const unsigned char primary = table.primary[static_cast<unsigned char>(chars[i][0])];
        std::size_t end = i;
        while (end < chars.size() && table.primary[static_cast<unsigned char>(chars[end][0])] == primary)
            ++end;
        // Characters told apart only at the tertiary level keep their root elements, one each,
        // so that a name's tertiary weights line up by character.
        at(UCOL_SECONDARY, [&] {
            for (std::size_t k = i; k < end; ++k)
                usable = usable && (end - i == 1 || !(*tailored)[static_cast<unsigned char>(chars[k][0])]) &&
                         collator.compare(chars[i], chars[k]) == UCOL_EQUAL;
        });
        std::stable_sort(
            chars.begin() + static_cast<std::ptrdiff_t>(i), chars.begin() + static_cast<std::ptrdiff_t>(end),
            [&](const std::string& a, const std::string& b) { return collator.compare(a, b) == UCOL_LESS; });
        unsigned rank = kFirstWeight;
        for (std::size_t k = i; k < end; ++k) {
            if (k > i && collator.compare(chars[k - 1], chars[k]) != UCOL_EQUAL) ++rank;
            table.tertiary[static_cast<unsigned char>(chars[k][0])] = static_cast<unsigned char>(rank);
        }
        i = end;
    }
    if (!usable) return std::nullopt;
    // The table must order the probes just as the collator does: sorted by their table keys,
    // each one the collator's equal or next (both orders being total, that covers every pair).
    std::vector<std::pair<std::string, std::string_view>> probes;
    std::string scratch;
    for (std::string_view probe : kProbes) {
        std::string key;
        if (!tableKey(table, probe, key, scratch)) return std::nullopt;
        probes.emplace_back(std::move(key), probe);
    }
    std::sort(probes.begin(), probes.end());
    for (std::size_t i = 0; i + 1 < probes.size(); ++i) {
        const UCollationResult icu = collator.compare(probes[i].second, probes[i + 1].second);
        if (icu != (probes[i].first == probes[i + 1].first ? UCOL_EQUAL : UCOL_LESS)) return std::nullopt;
    }
    return table;
}

// Tables are read once per locale and kept for the life of the process.
const Table* tableFor(const std::string& localeId) {
    static std::mutex lock;
    static std::map<std::string, std::optional<Table>> tables;
    std::lock_guard guard(lock);
    auto it = tables.find(localeId);
    if (it == tables.end()) it = tables.emplace(localeId, readTable(localeId)).first;
    return it->second ? &*it->second : nullptr;
}

std::vector<std::size_t> sortedByKeys(std::size_t count, const std::vector<std::string>& keys) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

} // namespace

std::vector<std::size_t> byCollator(const std::vector<std::string_view>& names, const std::string& localeId) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(localeId.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        std::vector<std::size_t> order(names.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
        return order;
    }
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Sort keys make each comparison a byte comparison, which matters for 100,000 names.
    std::vector<std::string> keys(names.size());
    icu::UnicodeString u;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        u = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        // A guess that fits nearly every name spares asking ICU for the length first.
        std::string& k = keys[i];
        k.resize(4 * name.size() + 32);
        int32_t need =
            collator->getSortKey(u, reinterpret_cast<uint8_t*>(k.data()), static_cast<int32_t>(k.size()));
        if (need > static_cast<int32_t>(k.size())) {
            k.resize(static_cast<std::size_t>(need));
            need = collator->getSortKey(u, reinterpret_cast<uint8_t*>(k.data()), need);
        }
        k.resize(static_cast<std::size_t>(std::max(need, 0)));
    }
    return sortedByKeys(names.size(), keys);
}

std::vector<std::size_t> of(const std::vector<std::string_view>& names, const std::string& localeId) {
    const Table* table = tableFor(localeId);
    if (!table) return byCollator(names, localeId);
    // One table key per name, or ICU for all: keys of the two kinds do not compare. The keys
    // are kept end to end in one text, so that 100,000 names make no 100,000 strings.
    std::string all, key, scratch;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // where each key lies in `all`
    spans.reserve(names.size());
    for (const std::string_view name : names) {
        if (!tableKey(*table, name, key, scratch)) return byCollator(names, localeId);
        spans.emplace_back(all.size(), key.size());
        all += key;
    }
    std::vector<std::string_view> keys;
    keys.reserve(spans.size());
    for (const auto& [at, length] : spans)
        keys.emplace_back(all.data() + at, length);
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

bool hasAsciiTable(const std::string& localeId) {
    return tableFor(localeId) != nullptr;
}

} // namespace sorv::NameOrder
