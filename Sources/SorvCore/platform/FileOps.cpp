/*
 * Turns POSIX error numbers into errors that carry a sentence for the user, and moves an item to a
 * new name without replacing what is there. A move first tries the kernel's no-replace rename; if
 * the flag is refused it falls back to link and unlink for files or a placeholder folder for
 * folders, and then to a checked plain rename. The helpers in between hand back an errno value, 0
 * meaning done, and only the outermost step throws. The renaming and linking calls go through one
 * shared, replaceable table, so swapping an entry affects every later move.
 */
#include "platform/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

namespace {

// The GNU strerror_r may return a fixed string and leave the buffer untouched, so its return value
// is used, not buf.
std::string posixText(int e) {
    char buf[256];
    return strerror_r(e, buf, sizeof buf);
}

std::string fileText(int code) {
    switch (code) {
    case FileError::fileNoSuchFile:
    case FileError::fileReadNoSuchFile:
        return "The file doesn’t exist.";
    case FileError::fileReadNoPermission:
        return "You don’t have permission to view the file.";
    case FileError::fileWriteNoPermission:
        return "You don’t have permission to save the file.";
    case FileError::fileWriteFileExists:
        return "A file with the same name already exists.";
    case FileError::fileWriteOutOfSpace:
        return "There isn’t enough space.";
    case FileError::fileWriteVolumeReadOnly:
        return "The volume is read only.";
    case FileError::fileLocking:
        return "The file couldn’t be locked.";
    case FileError::fileReadUnknown:
        return "The file couldn’t be opened.";
    default:
        return "The file couldn’t be saved.";
    }
}

} // namespace

FileError::FileError(Domain d, int code, const std::string& message)
    : std::runtime_error(message), m_domain(d), m_code(code) {}

FileError FileError::posix(int e) {
    return FileError(Domain::posix, e, posixText(e));
}

// An empty message is replaced by the fixed sentence for the code, so what() has text even when
// the caller gives none.
FileError::FileError(int code, std::optional<std::string> path, std::optional<std::string> url,
                     std::optional<int> underlying, const std::string& message)
    : std::runtime_error(message.empty() ? fileText(code) : message), m_domain(Domain::file), m_code(code),
      m_path(std::move(path)), m_url(std::move(url)), m_underlying(underlying) {}

FileError fileErrorFromErrno(int e, const std::string& path, FileAccess access) {
    const bool write = access == FileAccess::write;
    int code;
    switch (e) {
    // Returned before any code is chosen, so a cross-volume failure carries no path and no file
    // code.
    case EXDEV:
        return FileError::posix(e);
    case EPERM:
    case EACCES:
        code = write ? FileError::fileWriteNoPermission : FileError::fileReadNoPermission;
        break;
    case ENOENT:
        code = write ? FileError::fileNoSuchFile : FileError::fileReadNoSuchFile;
        break;
    case EEXIST:
    case ENOTEMPTY:
        code = FileError::fileWriteFileExists;
        break;
    case ENOSPC:
    case EDQUOT:
        code = FileError::fileWriteOutOfSpace;
        break;
    case EROFS:
        code = FileError::fileWriteVolumeReadOnly;
        break;
    case EWOULDBLOCK:
        code = FileError::fileLocking;
        break;
    default:
        code = write ? FileError::fileWriteUnknown : FileError::fileReadUnknown;
        break;
    }
    return FileError(code, path, path, e);
}

namespace FileOps {

FileError error(int e, const std::string& from, const std::string& to) {
    switch (e) {
    case EXDEV:
        return FileError::posix(e);
    case ENOENT:
        return FileError(FileError::fileNoSuchFile, from, std::nullopt, e);
    case EPERM:
    case EACCES:
        return FileError(FileError::fileWriteNoPermission, to, to, e);
    case EEXIST:
    case ENOTEMPTY:
        return FileError(FileError::fileWriteFileExists, to, to, e);
    case ENOSPC:
        return FileError(FileError::fileWriteOutOfSpace, to, to, e);
    case EROFS:
        return FileError(FileError::fileWriteVolumeReadOnly, to, to, e);
    default:
        return FileError(FileError::fileWriteUnknown, to, to, e);
    }
}

namespace {

int systemRenameNoReplace(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int systemLink(const char* from, const char* to) {
    return ::link(from, to);
}

int systemRename(const char* from, const char* to) {
    return ::rename(from, to);
}

// A file system that cannot link or replace: the name is looked at and, when free, taken
// by a plain rename (see `rename` for the window this leaves).
int checkedPlainRename(const char* from, const char* to) {
    // lstat rather than stat, so a dangling link at the target counts as taken.
    struct stat st {};
    if (lstat(to, &st) == 0) return EEXIST;
    // Only ENOENT shows that the name is free; with any other failure the rename is not tried.
    if (errno != ENOENT) return errno;
    return calls().plainRename(from, to) == 0 ? 0 : errno;
}

// Refusals that say the file system cannot do it at all, not that this item may not move.
bool unsupported(int e) {
    // EMLINK belongs here because a file at its link limit can still be renamed.
    return e == EPERM || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == ENOTSUP || e == EMLINK;
}

// For file systems that refuse the no-replace flag: link+unlink never replaces either,
// and a folder is moved onto an empty folder we created ourselves a moment before.
int renameWithoutFlag(const char* from, const char* to) {
    struct stat st {};
    if (lstat(from, &st) != 0) return errno;
    // Folders cannot be hard-linked, so they take the placeholder route below.
    if (!S_ISDIR(st.st_mode)) {
        if (calls().link(from, to) != 0) {
            const int e = errno;
            return unsupported(e) ? checkedPlainRename(from, to) : e;
        }
        // Between link and unlink the file has both names. If the old one cannot be removed, the
        // new one is taken back, with errno saved first because that call may overwrite it.
        if (unlink(from) != 0) {
            const int e = errno;
            unlink(to);
            return e;
        }
        return 0;
    }
    // mkdir fails with EEXIST if anything holds the name, which keeps this route from replacing an
    // item. The mode matters only briefly, since the rename puts the moved folder in the
    // placeholder's place.
    if (mkdir(to, 0700) != 0) return errno;
    if (calls().plainRename(from, to) != 0) {
        const int e = errno;
        // rmdir removes only an empty folder, so anything put inside meanwhile survives, and the
        // checked rename then answers EEXIST.
        rmdir(to);
        // Some refuse to replace even an empty folder: then the name, just free, is taken
        // plainly.
        return e == EEXIST || e == ENOTEMPTY || unsupported(e) ? checkedPlainRename(from, to) : e;
    }
    return 0;
}

} // namespace

Calls& calls() {
    static Calls current{systemRenameNoReplace, systemLink, systemRename};
    return current;
}

void rename(const std::string& from, const std::string& to) {
    if (calls().renameNoReplace(from.c_str(), to.c_str()) == 0) return;
    int e = errno;
    // EPERM is left out: here it is reported as a refusal, while from link it leads to the plain
    // rename.
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
        // EINVAL is also the answer for moving a folder into itself; the fallback then
        // fails the same way and we report that.
        e = renameWithoutFlag(from.c_str(), to.c_str());
        if (e == 0) return;
    }
    // For example, EEXIST becomes code 516 against the target with EEXIST underlying, which
    // isOccupied recognises.
    throw error(e, from, to);
}

bool isCrossDevice(const std::exception& ex) {
    const auto* fe = dynamic_cast<const FileError*>(&ex);
    if (!fe) return false;
    if (fe->domain() == FileError::Domain::posix) return fe->code() == EXDEV;
    // An absent underlying error compares unequal, giving false.
    return fe->underlyingPosix() == EXDEV;
}

// ENOTEMPTY maps to the same code but answers false here, so the underlying number must be
// compared too.
bool isOccupied(const FileError& e) {
    return e.domain() == FileError::Domain::file && e.code() == FileError::fileWriteFileExists &&
           e.underlyingPosix() == EEXIST;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool existsFollowing(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace FileOps

} // namespace sorv
