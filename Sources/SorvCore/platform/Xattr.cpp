#include "platform/Xattr.h"

#include <cerrno>
#include <sys/xattr.h>

namespace sorv::Xattr {

namespace {

// Most values (tags, a date added, an address) fit here, which spares asking for the size
// first.
constexpr std::size_t kSmallValue = 512;

} // namespace

std::optional<Names> Names::of(const std::string& path) {
    Names out;
    char small[1024];
    ssize_t n = llistxattr(path.c_str(), small, sizeof small);
    if (n >= 0) {
        out.m_list.assign(small, static_cast<std::size_t>(n));
        return out;
    }
    if (errno == ENOTSUP) return out; // the file system holds no attributes at all
    // A longer list, which may grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 3 && errno == ERANGE; ++attempt) {
        const ssize_t need = llistxattr(path.c_str(), nullptr, 0);
        if (need < 0) return std::nullopt;
        out.m_list.assign(static_cast<std::size_t>(need), '\0');
        n = llistxattr(path.c_str(), out.m_list.data(), out.m_list.size());
        if (n >= 0) {
            out.m_list.resize(static_cast<std::size_t>(n));
            return out;
        }
    }
    return std::nullopt;
}

bool Names::contains(std::string_view name) const {
    for (std::size_t at = 0; at < m_list.size();) {
        std::size_t end = m_list.find('\0', at);
        if (end == std::string::npos) end = m_list.size();
        if (std::string_view(m_list).substr(at, end - at) == name) return true;
        at = end + 1;
    }
    return false;
}

long long size(const std::string& path, const std::string& name) {
    const ssize_t n = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    return n < 0 ? -1 : static_cast<long long>(n);
}

std::optional<std::string> get(const std::string& path, const std::string& name, std::size_t minSize,
                               std::size_t maxSize) {
    char small[kSmallValue];
    const ssize_t got = lgetxattr(path.c_str(), name.c_str(), small, sizeof small);
    if (got >= 0) {
        const auto size = static_cast<std::size_t>(got);
        if (size < minSize || size > maxSize) return std::nullopt;
        return std::string(small, size);
    }
    if (errno != ERANGE) return std::nullopt;
    // A larger value. It may change between asking for its size and reading it; retry a
    // few times with the new size rather than returning a cut-off value.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t n = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (n < 0 || static_cast<std::size_t>(n) < minSize || static_cast<std::size_t>(n) > maxSize)
            return std::nullopt;
        std::string buf(static_cast<std::size_t>(n), '\0');
        const ssize_t got = lgetxattr(path.c_str(), name.c_str(), buf.data(), buf.size());
        if (got < 0) {
            if (errno == ERANGE) continue;
            return std::nullopt;
        }
        buf.resize(static_cast<std::size_t>(got));
        if (buf.size() < minSize) return std::nullopt;
        return buf;
    }
    return std::nullopt;
}

bool set(const std::string& path, const std::string& name, std::string_view value) {
    return lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

bool remove(const std::string& path, const std::string& name) {
    if (lremovexattr(path.c_str(), name.c_str()) == 0) return true;
    return errno == ENODATA;
}

} // namespace sorv::Xattr
