#include "platform/Xattr.h"

#include <cerrno>
#include <sys/xattr.h>

namespace sorv::Xattr {

long long size(const std::string& path, const std::string& name) {
    const ssize_t n = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    return n < 0 ? -1 : static_cast<long long>(n);
}

std::optional<std::string> get(const std::string& path, const std::string& name, std::size_t minSize,
                               std::size_t maxSize) {
    // The value may change between asking for its size and reading it; retry a few times
    // with the new size rather than returning a cut-off value.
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
