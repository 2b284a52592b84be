/*
 * Works on paths as plain text and asks the system only for home folders and symbolic links. The
 * standard form ties the code together: standardize returns early when isStandard finds nothing to
 * change, and homeDirectory and resolvingSymlinks pass their results through it. Parent and
 * extension lookups rest on parentView and lastComponent, which both ignore trailing slashes. The
 * last two functions check and cut UTF-8 bytes. Nothing is kept between calls.
 */
#include "values/PathText.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorv::path {

namespace {

// Empty components vanish, but "." and ".." are kept for resolvingSymlinks, which has to act on
// them while walking link targets.
std::vector<std::string> split(std::string_view p) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        if (j > i) parts.emplace_back(p.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

std::string passwdHome(const char* user) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (user)
        getpwnam_r(user, &pw, buf.data(), buf.size(), &result);
    else
        getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result);
    // pw_dir points into buf, so the text is copied out before the buffer goes. An unknown user or
    // a failed lookup leaves result null and gives an empty string.
    if (result && result->pw_dir) return result->pw_dir;
    return {};
}

} // namespace

// Whether `p` already reads as `standardize` would write it: no empty, "." or ".."
// component and no trailing "/". Most paths the system passes on are, and telling so costs
// no allocation. Every path of a plan passes here, several times: the slashes are found
// eight bytes at a time, and only the component after each one is looked at.
bool isStandard(std::string_view p) {
    const size_t n = p.size();
    if (n == 0) return false;
    if (n == 1 && p[0] == '/') return true;
    if (p.back() == '/') return false;
    const char* const d = p.data();
    // The component starting at `start` (never past the end: the path ends in no "/") is
    // empty, "." or "..".
    const auto bad = [&](size_t start) {
        if (d[start] == '/') return true;
        if (d[start] != '.') return false;
        if (start + 1 == n || d[start + 1] == '/') return true;
        return d[start + 1] == '.' && (start + 2 == n || d[start + 2] == '/');
    };
    // A relative path has no slash before its first component, so the scan below would miss it; in
    // an absolute path the slash at 0 leads to it.
    if (d[0] != '/' && bad(0)) return false;
    constexpr std::uint64_t kSlashes = 0x2f2f2f2f2f2f2f2full, kLow7 = 0x7f7f7f7f7f7f7f7full;
    size_t i = 0;
    // The first byte in memory is the lowest in the word only on a little-endian machine.
    for (; std::endian::native == std::endian::little && i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, d + i, 8);
        const std::uint64_t x = word ^ kSlashes; // a zero byte where a "/" is
        // The high bit of each byte that is zero, exactly (no borrow between bytes).
        std::uint64_t slashes = ~(((x & kLow7) + kLow7) | x | kLow7);
        while (slashes) {
            // The marker is bit 7 of its byte, so dividing by 8 gives the byte's index: a slash in
            // byte 2 sets bit 23, and 23 / 8 is 2.
            const size_t at = i + static_cast<size_t>(std::countr_zero(slashes) / 8);
            if (bad(at + 1)) return false;
            slashes &= slashes - 1;
        }
    }
    // Takes the last n % 8 bytes, or the whole path on a big-endian machine.
    for (; i < n; ++i)
        if (d[i] == '/' && bad(i + 1)) return false;
    return true;
}

std::string standardize(std::string_view p) {
    if (p.empty()) return {};
    if (isStandard(p)) return std::string(p);
    const bool absolute = p.front() == '/';
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        const std::string_view part = p.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // "a/../../b" drops "a", keeps the second ".." because nothing is left to cancel, and
            // gives "../b". In an absolute path that ".." is dropped, as the root has no parent.
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (!absolute)
                out.push_back(part);
            continue;
        }
        out.push_back(part);
    }
    std::string s = absolute ? "/" : "";
    for (size_t k = 0; k < out.size(); ++k) {
        if (k) s += '/';
        s += out[k];
    }
    // A relative path that cancels out, such as "a/..", becomes "." rather than empty.
    return s.empty() ? std::string(".") : s;
}

std::string lastComponent(std::string_view p) {
    while (p.size() > 1 && p.back() == '/')
        p.remove_suffix(1);
    if (p == "/") return "/";
    const size_t slash = p.rfind('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string deletingLastComponent(std::string_view p) {
    return std::string(parentView(p));
}

std::string_view parentView(std::string_view p) {
    while (p.size() > 1 && p.back() == '/')
        p.remove_suffix(1);
    if (p == "/") return p;
    const size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) return {};
    return p.substr(0, slash == 0 ? 1 : slash);
}

std::string appending(std::string_view base, std::string_view component) {
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (base.empty()) return std::string(component);
    std::string out;
    out.reserve(base.size() + 1 + component.size());
    out.append(base);
    if (out.back() != '/') out += '/';
    out += component;
    return out;
}

std::string pathExtension(std::string_view p) {
    const std::string name = lastComponent(p);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view p) {
    const std::string name = lastComponent(p);
    const std::string ext = pathExtension(name);
    if (ext.empty()) return name;
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string homeDirectory() {
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return standardize(h);
    return standardize(passwdHome(nullptr));
}

std::string expandTilde(std::string_view p, std::string_view home) {
    if (p.empty() || p.front() != '~') return std::string(p);
    const size_t slash = p.find('/');
    const std::string_view user = p.substr(1, slash == std::string_view::npos ? p.size() - 1 : slash - 1);
    std::string base;
    if (user.empty()) {
        base = std::string(home);
    } else {
        base = passwdHome(std::string(user).c_str());
        if (base.empty()) return std::string(p);
    }
    if (slash == std::string_view::npos) return base;
    std::string rest(p.substr(slash));
    // A home of "/" would otherwise turn "~/x" into "//x".
    if (!base.empty() && base.back() == '/') rest.erase(0, 1);
    return base + rest;
}

std::string resolvingSymlinks(std::string_view input) {
    std::string p = standardize(input);
    if (p.empty() || p.front() != '/') return p;
    std::vector<std::string> pending = split(p);
    // Reversed so that the next component is at the back, where taking it off and pushing a link's
    // target are cheap.
    std::reverse(pending.begin(), pending.end());
    std::string resolved = "/";
    int hops = 0;
    bool missing = false;
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            // A ".." can only come from a link target, since p was standardized as an absolute
            // path; it applies to the folder reached so far, not to the path as typed.
            resolved = deletingLastComponent(resolved);
            continue;
        }
        std::string next = appending(resolved, part);
        if (missing) {
            resolved = next;
            continue;
        }
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) {
            missing = true; // the rest is appended as written
            resolved = next;
            continue;
        }
        // The limit ends loops such as two links naming each other; after 40 hops a further link
        // is kept as an ordinary component.
        if (S_ISLNK(st.st_mode) && hops < 40) {
            ++hops;
            std::vector<char> buf(PATH_MAX + 1);
            const ssize_t n = readlink(next.c_str(), buf.data(), PATH_MAX);
            if (n <= 0) {
                resolved = next;
                continue;
            }
            std::string target(buf.data(), static_cast<size_t>(n));
            auto parts = split(target);
            // Pushed backwards so the target is walked before what is left: for "/a/l/c" with l
            // pointing to "../x", the stack yields "..", "x", "c" and the result is "/x/c".
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                pending.push_back(*it);
            // A relative target continues from the link's folder, which resolved still names
            // because next was not stored in it.
            if (target.front() == '/')
                resolved.assign(1, '/'); // plain = "/" trips a false GCC 12 -Wrestrict warning
            continue;
        }
        resolved = next;
    }
    return standardize(resolved);
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // Paths are mostly ASCII: eight bytes at a time while no byte has its high bit set.
        for (std::uint64_t word; i + 8 <= s.size(); i += 8) {
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
        }
        // The fast loop can stop exactly at the end of the text, where no byte is left to read.
        if (i == s.size()) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else
            return false;
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            cp = cp << 6 | (cc & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000))
            return false; // overlong
        // UTF-8 stops at U+10FFFF and excludes the surrogates, so ED A0 80, which decodes to D800,
        // is refused.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string_view utf8Prefix(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t cut = maxBytes;
    // s[cut] is the first byte left out; a continuation byte there means the cut splits a
    // character. With "aé" (61 C3 A9) and a limit of 2 it is A9, so cut moves back to 1 and "a"
    // remains.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

} // namespace sorv::path
