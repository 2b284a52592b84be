#pragma once
// The engine's one low-level file operation: a rename that never replaces an existing
// item, and the error it throws.
//
// `FileError` mirrors the two error forms the rest of the system reasons with: a bare
// POSIX error (only EXDEV is ever thrown that way by `rename`) and a file error with one
// of the codes below, which carries the path it is reported against and, as its
// underlying error, the POSIX error number. Error numbers are mapped by their symbols:
// Linux numbers differ from other systems'.

#include <optional>
#include <stdexcept>
#include <string>

namespace sorv {

class FileError : public std::runtime_error {
  public:
    enum class Domain { posix, file };

    // The file error codes the system knows.
    static constexpr int fileNoSuchFile = 4;
    static constexpr int fileLocking = 255;
    static constexpr int fileReadUnknown = 256;
    static constexpr int fileReadNoPermission = 257;
    static constexpr int fileReadNoSuchFile = 260;
    static constexpr int fileWriteUnknown = 512;
    static constexpr int fileWriteNoPermission = 513;
    static constexpr int fileWriteFileExists = 516;
    static constexpr int fileWriteOutOfSpace = 640;
    static constexpr int fileWriteVolumeReadOnly = 642;

    /// A bare POSIX error.
    static FileError posix(int errnoValue);
    /// A file error with a code, the path it is reported against, and optionally the
    /// URL (path) entry and the underlying POSIX error.
    FileError(int code, std::optional<std::string> path, std::optional<std::string> url,
              std::optional<int> underlyingPosix, const std::string& message = {});

    Domain domain() const { return m_domain; }
    int code() const { return m_code; }
    const std::optional<std::string>& path() const { return m_path; }
    const std::optional<std::string>& url() const { return m_url; }
    const std::optional<int>& underlyingPosix() const { return m_underlying; }

  private:
    FileError(Domain d, int code, const std::string& message);
    Domain m_domain;
    int m_code;
    std::optional<std::string> m_path;
    std::optional<std::string> m_url;
    std::optional<int> m_underlying;
};

/// How an error number is reported for an operation that reads or that writes.
enum class FileAccess { read, write };

/// Maps an error number from any file operation (not only renames) to a file error
/// reported against `path`. EXDEV stays a bare POSIX error.
FileError fileErrorFromErrno(int errnoValue, const std::string& path, FileAccess access);

namespace FileOps {

/// Renames `from` to `to` on one volume, never replacing anything at `to`. Throws
/// `error(errno, from, to)` on failure; changes nothing then.
///
/// In one atomic step where the file system can rename without replacing. Where it cannot
/// (FAT and exFAT through FUSE refuse the flag, and hard links too), a file is linked and
/// unlinked, a folder is moved onto an empty folder made for it a moment before, and where
/// even that is refused the name is checked free and then renamed plainly. That last step
/// leaves a window between the check and the rename in which another program could take
/// the name and lose its item to ours; the engine works under the folder's claim, so
/// neither program's own runs can, and the window is one system call wide.
void rename(const std::string& from, const std::string& to);

/// The system calls `rename` is made of. Tests replace them to play a file system that
/// refuses some; each answers 0 or -1 with `errno` set, as the calls do.
struct Calls {
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*plainRename)(const char* from, const char* to); // replaces what is at `to`
};
/// The calls in use; changing them is for tests, before any thread renames.
Calls& calls();

/// The error thrown for a failed rename: written against `to`, a missing item against `from`.
FileError error(int code, const std::string& from, const std::string& to);

/// Whether the error says only that the two places lie on different volumes.
bool isCrossDevice(const std::exception& error);

/// Whether a rename failed only because its target is taken (nothing was done).
bool isOccupied(const FileError& error);

/// Something is at `path` itself: a symbolic link counts even when it leads nowhere.
bool exists(const std::string& path);

/// `path` leads to something, following symbolic links: a dangling link does not count.
bool existsFollowing(const std::string& path);

} // namespace FileOps

} // namespace sorv
