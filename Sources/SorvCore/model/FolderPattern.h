#pragma once
// The pattern language of rule actions: folder patterns such as "Screenshots/{year}" or
// "~/Documents/Archive/{year}-{month}", name patterns such as "{date} {name}", and the
// name of the dated output folder ("Tidied 2026-03-05 at 09.41").
//
// A folder pattern can never climb above its base: "..", "." and empty pieces are dropped,
// a leading "/" is still relative to the root, and only the pattern as written (never a
// token's value, which comes from the item's own name or download host) can make the home
// folder the base. Token values never add folder levels: "/" and ":" in them become "-".
//
// Dates are formatted with ICU in the current time zone; every token but {monthName}
// uses the fixed "en_US_POSIX" locale, so folder names never depend on the user's language.
// {monthName} uses the user's locale (LC_ALL, else LC_TIME, else LANG).
//
// All functions may be called from any thread. Date formatters are costly to make and not
// safe to share, so each thread keeps its own, one per format, locale and time zone.

#include "values/DateTime.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {
struct FileItem;
}

namespace sorv::Planner {

/// The locale of every date token but {monthName}.
inline constexpr std::string_view kPosixLocale = "en_US_POSIX";

/// What the item-dependent tokens stand for; the date tokens and {counter} come from
/// `date` and `counter`. `source` is absent when the item has no download host.
struct TokenValues {
    std::string kindFolder;            // {kind}
    std::string ext;                   // {ext}, lower case, empty when none
    std::string name;                  // {name}, the name without its extension
    std::optional<std::string> source; // {source}
};

/// The token values of one item.
TokenValues tokenValues(const FileItem& item);

/// The pattern with its tokens replaced. Texts in braces that are no token, and a "{"
/// without a closing "}", are copied unchanged.
std::string expand(std::string_view pattern, const TokenValues& values, DateTime date, int counter);
std::string expand(std::string_view pattern, const FileItem& item, DateTime date, int counter);

/// The folder a folder pattern names: below `root`, or below the home folder when the
/// pattern as written is "~" or starts with "~/". An empty pattern gives `root` itself.
/// The result is an absolute, standardized path when `root` is.
std::string folder(std::string_view pattern, const std::string& root, const TokenValues& values,
                   DateTime date, int counter);
std::string folder(std::string_view pattern, const std::string& root, const FileItem& item, DateTime date,
                   int counter);

/// "Tidied " followed by the date as "yyyy-MM-dd 'at' HH.mm" in the POSIX locale.
std::string datedFolderName(DateTime date);

/// `date` formatted with an ICU date pattern in `localeId`, in the current time zone
/// (`LocalTime::zoneId`), or the zone of a `SameZone` living on this thread.
std::string fmt(std::string_view format, DateTime date, std::string_view localeId);

/// While one lives, `fmt` on its thread formats in the time zone that was current when it
/// was made: one plan is worked out in one zone, and asking for the zone for every item of
/// a large plan would cost more than formatting. Scopes nest.
class SameZone {
  public:
    SameZone();
    ~SameZone();
    SameZone(const SameZone&) = delete;
    SameZone& operator=(const SameZone&) = delete;

  private:
    std::string m_zone;
    const std::string* m_outer;
};

/// The ICU locale id of the user's formatting locale: LC_ALL, else LC_TIME, else LANG,
/// without codeset and modifier; "en_US_POSIX" for the C and POSIX locales or when none is set.
std::string userLocaleId();

} // namespace sorv::Planner
