#pragma once
// Shell-glob matching of names: `fnmatch` with flags 0, so "*" and "?" also match a "/"
// and a leading ".", a backslash escapes, and bracket expressions work. Characters are
// read as UTF-8 whatever the process locale (under the "C" locale a "?" would match one
// byte of a multi-byte letter); the locale is switched for the calling thread only.
// Any thread may call it.

#include <string_view>

namespace sorv::Glob {

/// True when `text` matches `pattern`. Neither side is folded or lower-cased here.
[[nodiscard]] bool matches(std::string_view pattern, std::string_view text);

} // namespace sorv::Glob
