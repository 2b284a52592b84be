/*
 * Collects the recorded download sources of an item and reduces them to one host name. read()
 * fetches the raw texts, origin before referrer, and host() walks them in that order until
 * hostOf() accepts one. hostOf() is strict: a text that breaks one of its rules yields no host,
 * and the next source gets its turn.
 */
#include "platform/WhereFrom.h"

#include "platform/Xattr.h"
#include "values/PathText.h"

#include <string_view>

namespace sorv::WhereFrom {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character of an address must be one an address may hold; a source with spaces,
// controls or raw non-ASCII bytes is no address at all.
bool allAddressCharacters(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: in "a%2" the "%" is at 1 and 1 + 2 reaches
            // the size 3, so it is refused.
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c) || std::string_view(":/?#[]@").find(c) != std::string_view::npos)
            continue;
        return false;
    }
    return true;
}

// The host of an absolute address with an authority ("scheme://[userinfo@]host[:port]..."),
// or absent.
std::optional<std::string> hostOf(std::string_view s) {
    if (s.empty() || !allAddressCharacters(s)) return std::nullopt;
    size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(s[0])) return std::nullopt;
    for (size_t i = 1; i < colon; ++i)
        if (!(isAlpha(s[i]) || isDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
            return std::nullopt;
    std::string_view rest = s.substr(colon + 1);
    // Addresses without an authority, such as "mailto:a@b", have no host to give.
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view hostPart;
    // A bracketed IPv6 host holds colons itself, so it is cut at "]" before a port is looked for:
    // "[::1]:80" gives "::1" and leaves ":80".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        hostPart = authority.substr(1, close - 1);
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority.front() != ':') return std::nullopt;
    } else {
        hostPart = authority.substr(0, authority.find(':'));
        authority.remove_prefix(hostPart.size());
        if (hostPart.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    }
    // What remains starts with ":"; a bare colon with no digits passes as an empty port.
    if (!authority.empty()) { // ":port", digits only
        for (size_t i = 1; i < authority.size(); ++i)
            if (!isDigit(authority[i])) return std::nullopt;
    }
    if (hostPart.empty()) return std::nullopt;
    // A host of nothing but dots would name the current or the parent folder when it
    // fills a folder token.
    if (hostPart.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
    return std::string(hostPart);
}

} // namespace

std::vector<std::string> read(const std::string& url, const Xattr::Names* listed) {
    std::vector<std::string> out;
    for (const char* attr : {kOriginAttribute, kReferrerAttribute}) {
        if (!Xattr::mayHold(listed, attr)) continue;
        auto v = Xattr::get(url, attr, 1, kMaxBytes);
        if (!v) continue;
        // Some writers may end the value with NULs; these go first, so that only a NUL inside the
        // text rejects it below.
        while (!v->empty() && v->back() == '\0')
            v->pop_back();
        if (v->empty() || !path::isValidUtf8(*v) || v->find('\0') != std::string::npos) continue;
        out.push_back(std::move(*v));
    }
    return out;
}

std::optional<std::string> host(const std::vector<std::string>& sources) {
    for (const auto& s : sources) {
        auto h = hostOf(s);
        if (!h) continue;
        if (h->rfind("www.", 0) == 0) h->erase(0, 4);
        if (h->find_first_not_of('.') == std::string::npos) continue;
        return h;
    }
    return std::nullopt;
}

} // namespace sorv::WhereFrom
