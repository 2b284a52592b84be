#pragma once
// Does this rule take this item at this moment? The planner asks for every scanned item
// against a setup's rules from the top; the rule editor's live test asks for its samples.
//
// The answer depends only on the rule, the item and the `now` the caller passes, except
// for three conditions that look at the disk again: the size of a folder that reports no
// size, the newest modification inside a folder, and the unzipped-copy check (which runs
// last, only when nothing earlier has settled the answer). A value that cannot be read as
// what its field needs makes that condition false; nothing here throws.
// No state; any thread may call these.

#include "model/FileItem.h"
#include "model/Rule.h"
#include "values/DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::Matcher {

/// Whether `rule`'s conditions, combined by its match mode, hold for `item`. A rule
/// without conditions takes every item. The enabled flag is the caller's business.
[[nodiscard]] bool matches(const Rule& rule, const FileItem& item, DateTime now);

/// A rule made ready to be asked about many items at one moment: its values are split,
/// folded and read, and its date limits worked out, once rather than for every item. It
/// answers exactly as `matches(rule, item, now)`. It refers to `rule`, which must outlive
/// it. Any thread may ask.
class Prepared {
  public:
    Prepared(const Rule& rule, DateTime now);
    [[nodiscard]] bool matches(const FileItem& item) const;

  private:
    struct Ready {
        const Condition* condition = nullptr;
        bool listed = false;            // the value holds "," or ";"
        std::vector<std::string> words; // the value as a list
        std::string single;             // the value as one extension or kind
        std::vector<char> kinds;        // kind conditions: whether each kind (by position) is named
        std::string folded;             // the value folded, for text and tag conditions
        std::optional<double> bytes;    // size conditions
        std::optional<DateTime> limit;  // date conditions
    };
    bool holds(const Ready& ready, const FileItem& item) const;

    const Rule* m_rule;
    DateTime m_now;
    std::vector<Ready> m_conditions; // unzipped-copy checks last
};

/// Whether one condition holds for `item`.
[[nodiscard]] bool matches(const Condition& condition, const FileItem& item, DateTime now);

/// The moment that lies `value` units before `now` ("30", "days"): weeks are 7 calendar
/// days, months and years calendar steps in the current time zone (a day step keeps the
/// wall-clock time across a daylight-saving change; a month step from the 31st lands on
/// the last day of a shorter month), hours plain seconds, anything else days. Absent for
/// anything but a whole non-negative number, or when no date can be formed.
[[nodiscard]] std::optional<DateTime> threshold(std::string_view value, std::string_view unit, DateTime now);

/// Bytes for a size value and unit ("1,5" "MB" → 1,500,000); units are decimal. Absent
/// when the value is not a number read in the "C" locale, whatever the user's locale.
[[nodiscard]] std::optional<double> bytes(std::string_view value, std::string_view unit);

/// The text operators on a subject and an optional alternative subject (an item's name
/// and its base name), all folded for case, diacritics and width.
[[nodiscard]] bool text(const Condition& condition, std::string_view subject,
                        std::optional<std::string_view> alternative);

/// A value split at "," and ";", each piece trimmed, lower-cased and stripped of one
/// leading "."; empty pieces dropped (".JPG; png,,  .Heic" → jpg, png, heic).
[[nodiscard]] std::vector<std::string> list(std::string_view value);

} // namespace sorv::Matcher
