/*
 * Finds a user folder by scanning user-dirs.dirs as plain text, without running a shell.
 * configured() locates the file through configHome(), has unquote() take the value apart, then
 * expands a leading "$HOME". downloads() and desktop() fall back to a fixed name under home when
 * it gives nothing.
 */
#include "platform/UserDirs.h"

#include "values/PathText.h"

#include <cstdlib>
#include <fstream>

namespace sorv::UserDirs {

namespace {

std::string configHome(std::string_view home) {
    const char* env = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value counts as unset, so the lookup then uses .config under home.
    if (env && env[0] == '/') return env;
    return path::appending(home, ".config");
}

// A value is a double-quoted text starting with "$HOME" or "/"; backslash escapes one character.
std::optional<std::string> unquote(std::string_view v) {
    if (v.size() < 2 || v.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '\\' && i + 1 < v.size()) {
            out += v[++i];
        } else if (c == '"') {
            // Whatever follows the closing quote is ignored, such as a trailing comment.
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> configured(std::string_view key, std::string_view home) {
    std::ifstream in(path::appending(configHome(home), "user-dirs.dirs"));
    if (!in) return std::nullopt;
    const std::string wanted = "XDG_" + std::string(key) + "_DIR";
    std::optional<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
            l.remove_prefix(1);
        if (l.empty() || l.front() == '#') continue;
        const auto eq = l.find('=');
        // The name must touch the "=", as in a shell assignment.
        if (eq == std::string_view::npos || l.substr(0, eq) != wanted) continue;
        auto value = unquote(l.substr(eq + 1));
        if (!value) {
            // An unusable later entry also cancels an earlier good one.
            found.reset();
            continue;
        }
        std::string p;
        // "$HOME" must end there or be followed by "/", so "$HOMES/a" is not taken for home plus
        // "S/a".
        if (value->rfind("$HOME", 0) == 0 && (value->size() == 5 || (*value)[5] == '/'))
            p = std::string(home) + value->substr(5);
        else if (!value->empty() && value->front() == '/')
            p = *value;
        else {
            found.reset();
            continue;
        }
        // The last assignment wins, as when the file is sourced by a shell.
        found = path::standardize(p);
    }
    if (found && *found == path::standardize(home)) return std::nullopt;
    return found;
}

std::string downloads(std::string_view home) {
    return configured("DOWNLOAD", home).value_or(path::appending(home, "Downloads"));
}

std::string desktop(std::string_view home) {
    return configured("DESKTOP", home).value_or(path::appending(home, "Desktop"));
}

} // namespace sorv::UserDirs
