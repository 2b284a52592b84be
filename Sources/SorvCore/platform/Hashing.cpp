#include "platform/Hashing.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorv::Hashing {

namespace {

constexpr size_t kPieceSize = 1024 * 1024;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

MdCtx begin() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    return ctx;
}

std::optional<std::string> finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1) return std::nullopt;
    return hexLower(digest, len);
}

std::string digestOf(const void* data, size_t size) {
    auto ctx = begin();
    if (!ctx || EVP_DigestUpdate(ctx.get(), data, size) != 1) return {};
    return finish(ctx.get()).value_or(std::string{});
}

int openForReading(const std::string& path, const struct stat& seen) {
    // Only the regular file looked at is opened: never a link's target, and never a
    // device or pipe, whose opening alone can block or act (a terminal, a tape).
    // O_NONBLOCK and O_NOCTTY still guard an item swapped in between. O_NOATIME keeps a
    // content check from making the item look recently opened; it is refused on others'
    // files.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != seen.st_dev ||
        st.st_ino != seen.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<std::string> sha256(const std::string& path) {
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return std::nullopt;
    Fd file{openForReading(path, seen)};
    if (file.fd < 0) return std::nullopt;
    auto ctx = begin();
    if (!ctx) return std::nullopt;
    std::vector<unsigned char> piece(kPieceSize);
    for (;;) {
        const ssize_t n = ::read(file.fd, piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), piece.data(), static_cast<size_t>(n)) != 1) return std::nullopt;
    }
    return finish(ctx.get());
}

std::string sha256(const Bytes& data) {
    return digestOf(data.data(), data.size());
}

std::string sha256Text(std::string_view text) {
    return digestOf(text.data(), text.size());
}

} // namespace sorv::Hashing
