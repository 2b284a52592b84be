/*
 * Runs fnmatch on copies of both strings, with a UTF-8 character locale installed on the calling
 * thread just around the call.
 */
#include "model/Glob.h"

#include <clocale>
#include <fnmatch.h>
#include <locale.h>
#include <string>

namespace sorv::Glob {

namespace {

// Made on first use and kept for the process; null if neither locale exists, and matching then
// uses the thread's current one.
locale_t utf8Ctype() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

} // namespace

bool matches(std::string_view pattern, std::string_view text) {
    // fnmatch reads C strings: an embedded NUL would cut either side short.
    if (pattern.find('\0') != std::string_view::npos || text.find('\0') != std::string_view::npos)
        return false;
    const std::string p(pattern), t(text);
    const locale_t loc = utf8Ctype();
    const locale_t old = loc ? uselocale(loc) : static_cast<locale_t>(nullptr);
    // An fnmatch error is also nonzero, so it counts as no match.
    const bool hit = fnmatch(p.c_str(), t.c_str(), 0) == 0;
    if (loc) uselocale(old);
    return hit;
}

} // namespace sorv::Glob
