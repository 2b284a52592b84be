#include "values/PathText.h"

#include <algorithm>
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
    if (result && result->pw_dir) return result->pw_dir;
    return {};
}

} // namespace

// Whether `p` already reads as `standardize` would write it: no empty, "." or ".."
// component and no trailing "/". Most paths the system passes on are, and telling so costs
// no allocation.
bool isStandard(std::string_view p) {
    if (p.empty()) return false;
    if (p == "/") return true;
    if (p.back() == '/') return false;
    const char* const d = p.data();
    const size_t n = p.size();
    // Component by component, each end found by memchr: every path of a plan passes here.
    for (size_t start = d[0] == '/' ? 1 : 0;;) {
        const void* slash = std::memchr(d + start, '/', n - start);
        const size_t end = slash ? static_cast<size_t>(static_cast<const char*>(slash) - d) : n;
        const size_t len = end - start;
        if (len == 0 || (len <= 2 && d[start] == '.' && (len == 1 || d[start + 1] == '.'))) return false;
        if (end == n) return true;
        start = end + 1;
    }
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
    if (!base.empty() && base.back() == '/') rest.erase(0, 1);
    return base + rest;
}

std::string resolvingSymlinks(std::string_view input) {
    std::string p = standardize(input);
    if (p.empty() || p.front() != '/') return p;
    std::vector<std::string> pending = split(p);
    std::reverse(pending.begin(), pending.end());
    std::string resolved = "/";
    int hops = 0;
    bool missing = false;
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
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
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                pending.push_back(*it);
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
            cp = cp << 6 | (cc & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000))
            return false; // overlong
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string_view utf8Prefix(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

} // namespace sorv::path
