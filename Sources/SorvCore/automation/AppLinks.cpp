/*
 * Turns the text of a link into a LinkRequest without touching anything else. parse() checks the
 * scheme, then cuts off the fragment, the query and the host in that order, because a "?" behind
 * "#" belongs to the fragment. Cuts are made on the raw text and decoding comes after, so an
 * escaped "&" or "=" stays part of its value: "path=a%26b" gives "a&b". A bad escape in the
 * fragment, path, host or query rejects the whole link.
 */
#include "automation/AppLinks.h"

#include "values/PathText.h"

#include <map>

namespace sorv {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Percent-decoded bytes; absent for a "%" not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end fails, while "%41" gives 4 * 16 +
        // 1 = 65, "A". Decoded bytes are not scanned again, so "%2541" ends as "%41".
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isSchemeChar(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

std::optional<LinkRequest> LinkRequest::parse(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (size_t i = 0; i < colon; ++i)
        if (!isSchemeChar(url[i], i == 0)) return std::nullopt;
    if (lower(url.substr(0, colon)) != "sorvanefiles") return std::nullopt;

    std::string_view rest = url.substr(colon + 1);
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
        // Decoded only to check the escapes; the fragment has no other use.
        if (!percentDecoded(rest.substr(hash + 1))) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    std::string_view query;
    bool hasQuery = false;
    if (size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        hasQuery = true;
        rest = rest.substr(0, q);
    }
    std::optional<std::string> host;
    if (rest.starts_with("//")) {
        std::string_view authority = rest.substr(2);
        std::string_view afterAuthority;
        if (size_t slash = authority.find('/'); slash != std::string_view::npos) {
            afterAuthority = authority.substr(slash);
            authority = authority.substr(0, slash);
        }
        if (!percentDecoded(afterAuthority)) return std::nullopt;
        // User information ends at the last "@" and the port starts at the last ":"; both are
        // dropped before the host is decoded.
        if (size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        if (size_t port = authority.rfind(':'); port != std::string_view::npos)
            authority = authority.substr(0, port);
        auto decoded = percentDecoded(authority);
        if (!decoded) return std::nullopt;
        if (!decoded->empty()) host = std::move(*decoded);
    } else if (!percentDecoded(rest)) {
        return std::nullopt;
    }

    // name -> value; the first item of a name counts, an item without "=" has the empty value.
    std::map<std::string, std::string> items;
    if (hasQuery) {
        size_t start = 0;
        // The "<=" lets an empty last item through as well; it gets the empty name, which nothing
        // looks up.
        while (start <= query.size()) {
            size_t end = query.find('&', start);
            if (end == std::string_view::npos) end = query.size();
            std::string_view item = query.substr(start, end - start);
            size_t eq = item.find('=');
            auto name = percentDecoded(item.substr(0, eq));
            std::optional<std::string> value = eq == std::string_view::npos
                                                   ? std::optional<std::string>("")
                                                   : percentDecoded(item.substr(eq + 1));
            if (!name || !value) return std::nullopt;
            // The value is blanked but the item is still stored, so it keeps its name taken.
            // Likewise "path=&path=/x" leaves the path absent, since the empty first item wins.
            if (!path::isValidUtf8(*value) || value->find('\0') != std::string::npos) value = "";
            items.try_emplace(std::move(*name), std::move(*value));
            start = end + 1;
        }
    }

    LinkRequest request;
    std::string h = host ? lower(*host) : std::string();
    // The host is compared without regard to case, the query names exactly. Any other host, or
    // none as in "sorvanefiles:tidy", means open.
    request.action = (h == "tidy" || h == "preview") ? Action::preview : Action::open;
    if (auto it = items.find("profile"); it != items.end() && !it->second.empty())
        request.profile = it->second;
    if (auto it = items.find("path"); it != items.end() && !it->second.empty()) request.path = it->second;
    return request;
}

} // namespace sorv
