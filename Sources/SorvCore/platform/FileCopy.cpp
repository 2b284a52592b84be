#include "platform/FileCopy.h"

#include "values/PathText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace sorv::FileCopy {

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the error (a delayed write error may surface only here).
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int m_fd;
};

[[noreturn]] void failRead(const std::string& p, int e = errno) {
    throw fileErrorFromErrno(e, p, FileAccess::read);
}
[[noreturn]] void failWrite(const std::string& p, int e = errno) {
    throw fileErrorFromErrno(e, p, FileAccess::write);
}
// The source ended before its size, or its size or modification time moved while it was
// read: what was written is not a copy of any one state of it, so it must not be used.
[[noreturn]] void failChanged(const std::string& p) {
    throw FileError(FileError::fileWriteUnknown, p, p, std::nullopt,
                    "“" + path::lastComponent(p) +
                        "” changed while it was being copied, so the copy wasn’t used.");
}

bool isSpecial(mode_t m) {
    return !S_ISREG(m) && !S_ISDIR(m) && !S_ISLNK(m);
}

void copyUserAttributes(int in, int out, const std::string& from, const std::string& to) {
    ssize_t size = ::flistxattr(in, nullptr, 0);
    if (size < 0) {
        if (errno == ENOTSUP) return;
        failRead(from);
    }
    std::vector<char> names(static_cast<size_t>(size) + 1);
    size = ::flistxattr(in, names.data(), names.size());
    if (size < 0) failRead(from);
    std::vector<char> value;
    for (ssize_t i = 0; i < size;) {
        const std::string name(names.data() + i);
        i += static_cast<ssize_t>(name.size()) + 1;
        if (!name.starts_with("user.")) continue;
        const ssize_t len = ::fgetxattr(in, name.c_str(), nullptr, 0);
        if (len < 0) {
            if (errno == ENODATA) continue; // removed meanwhile
            failRead(from);
        }
        value.resize(static_cast<size_t>(len) + 1);
        const ssize_t got = ::fgetxattr(in, name.c_str(), value.data(), value.size());
        if (got < 0) failRead(from);
        if (::fsetxattr(out, name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0) {
            // A disk that cannot hold attributes at all keeps the item without them, as
            // any copy to such a disk does; any other refusal fails the copy.
            if (errno == ENOTSUP) return;
            failWrite(to);
        }
    }
}

void copyRange(int in, int out, off_t start, off_t length, const std::string& from, const std::string& to) {
    bool kernelCopy = true;
    off_t done = 0;
    std::vector<char> buf;
    while (done < length) {
        const size_t want = static_cast<size_t>(std::min<off_t>(length - done, off_t{1} << 30));
        if (kernelCopy) {
            loff_t inOff = start + done, outOff = start + done;
            const ssize_t n = ::copy_file_range(in, &inOff, out, &outOff, want, 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0) failChanged(from); // ended before its size: never pad it with zeros
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF || errno == EPERM) {
                kernelCopy = false;
                continue;
            }
            if (errno == EIO) failRead(from);
            failWrite(to);
        }
        if (buf.empty()) buf.resize(1 << 20);
        const ssize_t r = ::pread(in, buf.data(), std::min(want, buf.size()), start + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            failRead(from);
        }
        if (r == 0) failChanged(from);
        for (ssize_t w = 0; w < r;) {
            const ssize_t n = ::pwrite(out, buf.data() + w, static_cast<size_t>(r - w), start + done + w);
            if (n < 0) {
                if (errno == EINTR) continue;
                failWrite(to);
            }
            w += n;
        }
        done += r;
    }
}

void copyData(int in, int out, off_t size, const std::string& from, const std::string& to) {
    off_t pos = 0;
    while (pos < size) {
        off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // only a hole remains
            data = pos;                // no hole support: copy everything
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = size;
        if (hole <= data) hole = size;
        copyRange(in, out, data, hole - data, from, to);
        pos = hole;
    }
    if (::ftruncate(out, size) != 0) failWrite(to);
}

void keepOwnerModeAndTimes(int out, const struct stat& st, const std::string& to) {
    (void)!::fchown(out, st.st_uid, st.st_gid); // allowed only to the owner's peers and root
    if (::fchmod(out, st.st_mode & 07777) != 0) failWrite(to);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) failWrite(to);
}

int openSource(const std::string& p, int flags) {
    int fd = ::open(p.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(p.c_str(), flags);
    return fd;
}

void copyItem(const std::string& from, const std::string& to);

void copyFile(const std::string& from, const std::string& to) {
    Fd in(openSource(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) failRead(from);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) failRead(from);
    if (!S_ISREG(st.st_mode)) throw specialFileError(from);
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) failWrite(to);
    copyData(in.get(), out.get(), st.st_size, from, to);
    // A file that shrank or was rewritten while it was read (its end a hole, or a size
    // above the limit up to which copies are compared by content) would otherwise pass.
    struct stat after {};
    if (::fstat(in.get(), &after) != 0) failRead(from);
    if (after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        failChanged(from);
    copyUserAttributes(in.get(), out.get(), from, to);
    keepOwnerModeAndTimes(out.get(), st, to);
    if (::fsync(out.get()) != 0) failWrite(to);
    if (const int e = out.close()) failWrite(to, e);
}

void copyLink(const std::string& from, const std::string& to, const struct stat& st) {
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    for (;;) {
        const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0) failRead(from);
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    target.push_back('\0');
    if (::symlink(target.data(), to.c_str()) != 0) failWrite(to);
    (void)!::lchown(to.c_str(), st.st_uid, st.st_gid);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) failWrite(to);
}

void copyFolder(const std::string& from, const std::string& to) {
    Fd in(openSource(from, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) failRead(from);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) failRead(from);
    if (::mkdir(to.c_str(), 0700) != 0) failWrite(to);
    Fd out(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0) failWrite(to);

    std::vector<std::string> names;
    {
        DIR* d = ::fdopendir(::dup(in.get()));
        if (!d) failRead(from);
        ::rewinddir(d);
        errno = 0;
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
            errno = 0;
        }
        const int e = errno;
        ::closedir(d);
        if (e != 0) failRead(from, e);
    }
    for (const auto& name : names)
        copyItem(path::appending(from, name), path::appending(to, name));

    copyUserAttributes(in.get(), out.get(), from, to);
    // The folder's own times and mode last: filling it changed its times, and a
    // read-only mode would have stopped the filling.
    keepOwnerModeAndTimes(out.get(), st, to);
    if (::fsync(out.get()) != 0) failWrite(to);
}

void copyItem(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) failRead(from);
    if (S_ISLNK(st.st_mode))
        copyLink(from, to, st);
    else if (S_ISDIR(st.st_mode))
        copyFolder(from, to);
    else if (S_ISREG(st.st_mode))
        copyFile(from, to);
    else
        throw specialFileError(from);
}

} // namespace

FileError specialFileError(const std::string& p) {
    return FileError(FileError::fileWriteUnknown, p, p, std::nullopt,
                     "“" + path::lastComponent(p) +
                         "” is a special file (a pipe, socket or device), which can’t be copied, so it was "
                         "left where it was.");
}

bool isSpecialFile(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && isSpecial(st.st_mode);
}

void copy(const std::string& from, const std::string& to) {
    copyItem(from, to);
    // The new entry itself is flushed with its folder by the caller after the final
    // rename; flushing here too would only cost another disk write.
}

void syncFolder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) failWrite(folder);
    if (::fsync(fd.get()) != 0) failWrite(folder);
}

bool removeItem(const std::string& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(p.c_str()) == 0;
    // A copied read-only folder must become writable before it can be emptied.
    if ((st.st_mode & 0700) != 0700) (void)::chmod(p.c_str(), 0700);
    bool ok = true;
    if (DIR* d = ::opendir(p.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
        for (const auto& name : names)
            ok = removeItem(path::appending(p, name)) && ok;
    } else {
        ok = false;
    }
    return ::rmdir(p.c_str()) == 0 && ok;
}

} // namespace sorv::FileCopy
