/*
 * Streams a file, a link or a whole folder tree into a new ZIP through libarchive. `create` opens
 * the target, sets up the libarchive handle and chooses the top entry names; `Writer::add` then
 * writes one entry and calls itself for a folder's children. A detected failure throws at once and
 * ends the run, while small owner types release descriptors and handles on the way out. The
 * archive is complete only once the closing call at the end of `create` has succeeded.
 */
#include "platform/Zip.h"

#include "platform/FileCopy.h"
#include "platform/FileOps.h"
#include "values/PathText.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorv::Zip {

namespace {

const std::string kPrefix = "Couldn’t make the ZIP. ";

// The error carries the archive's path, so callers put the name of the item at fault into
// `reason`.
[[noreturn]] void fail(const std::string& archivePath, const std::string& reason) {
    throw FileError(FileError::fileWriteUnknown, archivePath, archivePath, std::nullopt, kPrefix + reason);
}

std::string errnoText(int e) {
    char buf[256];
    // This relies on the GNU form of `strerror_r`, which returns the text and need not place it in
    // `buf`.
    return strerror_r(e, buf, sizeof buf);
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

class Writer {
  public:
    Writer(archive* a, std::string archivePath) : m_a(a), m_archive(std::move(archivePath)) {}

    void add(const std::string& diskPath, const std::string& entryName) {
        struct stat st {};
        // `lstat` describes a link itself rather than its target, which the type checks below
        // depend on.
        if (::lstat(diskPath.c_str(), &st) != 0)
            fail(m_archive, path::lastComponent(diskPath) + ": " + errnoText(errno));
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            fail(m_archive, FileCopy::specialFileError(diskPath).what());

        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_copy_stat(entry.get(), &st);
        archive_entry_set_pathname_utf8(entry.get(), entryName.c_str());
        if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(4096 + 1);
            // `readlink` writes no terminator, so one byte is held back for it: `n` is at most
            // 4096, the last index of `target`.
            const ssize_t n = ::readlink(diskPath.c_str(), target.data(), target.size() - 1);
            if (n < 0) fail(m_archive, path::lastComponent(diskPath) + ": " + errnoText(errno));
            target[static_cast<size_t>(n)] = '\0';
            archive_entry_set_symlink_utf8(entry.get(), target.data());
            // The copied stat gives a link the length of its target as its size. No data follows
            // the header, so the size must be zero; the same goes for a folder.
            archive_entry_set_size(entry.get(), 0);
        } else if (S_ISDIR(st.st_mode)) {
            archive_entry_set_size(entry.get(), 0);
        }

        int fd = -1;
        if (S_ISREG(st.st_mode)) {
            // The item may have been replaced since `lstat`: `O_NOFOLLOW` refuses a link put in
            // its place, and `O_NONBLOCK` keeps the open from waiting on a pipe.
            fd = ::open(diskPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) fail(m_archive, path::lastComponent(diskPath) + ": " + errnoText(errno));
        }
        // Closes the file when `add` returns or throws. For links and folders `fd` stays -1, so
        // recursion holds no descriptor per level.
        struct Closer {
            int fd;
            ~Closer() {
                if (fd >= 0) ::close(fd);
            }
        } closer{fd};

        // libarchive needs header, data and finish in this order for each entry. Its failure codes
        // lie below `ARCHIVE_WARN`, so a mere warning does not stop the archive.
        if (archive_write_header(m_a, entry.get()) < ARCHIVE_WARN) fail(m_archive, archiveError());
        if (fd >= 0) {
            std::vector<char> buf(1 << 16);
            for (;;) {
                const ssize_t n = ::read(fd, buf.data(), buf.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    fail(m_archive, path::lastComponent(diskPath) + ": " + errnoText(errno));
                }
                if (n == 0) break;
                if (archive_write_data(m_a, buf.data(), static_cast<size_t>(n)) < 0)
                    fail(m_archive, archiveError());
            }
        }
        if (archive_write_finish_entry(m_a) < ARCHIVE_WARN) fail(m_archive, archiveError());

        if (S_ISDIR(st.st_mode)) {
            // The names are gathered and the folder closed before descending, so a deep tree does
            // not keep one open folder per level.
            std::vector<std::string> names;
            DIR* d = ::opendir(diskPath.c_str());
            if (!d) fail(m_archive, path::lastComponent(diskPath) + ": " + errnoText(errno));
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(d);
            // Children extend the entry name, not the disk path: "a.txt" in the entry "Docs"
            // becomes "Docs/a.txt".
            for (const auto& name : names)
                add(path::appending(diskPath, name), entryName + "/" + name);
        }
    }

    std::string archiveError() const {
        const char* s = archive_error_string(m_a);
        return s ? s : "The archive couldn’t be written.";
    }

  private:
    // Borrowed: `create` owns the handle and declares it before the writer, so it outlives it.
    archive* m_a;
    std::string m_archive;
};

} // namespace

void create(const std::string& source, const std::string& archivePath, bool keepParent) {
    // `O_EXCL` makes the open fail when anything already has this name, so an existing file is
    // never overwritten.
    const int fd = ::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw fileErrorFromErrno(errno, archivePath, FileAccess::write);
    // Declared before the archive handle so that it is destroyed after it: freeing an unfinished
    // archive can still write to the descriptor.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    std::unique_ptr<archive, ArchiveFree> a(archive_write_new());
    if (!a) fail(archivePath, "Out of memory.");
    // The format comes before its options and both before the open; the chain stops at the first
    // failure, whose message is read below.
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8") < ARCHIVE_WARN ||
        archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
        const char* s = archive_error_string(a.get());
        fail(archivePath, s ? s : "The archive couldn’t be started.");
    }
    Writer writer(a.get(), archivePath);
    struct stat st {};
    // A link to a folder does not count as a folder and is stored as a link. If `lstat` fails,
    // `add` meets the same error and reports it.
    const bool folder = ::lstat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string name = path::lastComponent(source);
    if (folder && !keepParent) {
        // The folder's contents at the top of the archive.
        std::vector<std::string> names;
        if (DIR* d = ::opendir(source.c_str())) {
            while (dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            ::closedir(d);
        } else {
            fail(archivePath, name + ": " + errnoText(errno));
        }
        for (const auto& n : names)
            writer.add(path::appending(source, n), n);
    } else {
        writer.add(source, name);
    }
    // Closing writes the ZIP's central directory. It is called explicitly because the deleter
    // discards the result, and here even a warning counts as failure.
    if (archive_write_close(a.get()) != ARCHIVE_OK) fail(archivePath, writer.archiveError());
}

} // namespace sorv::Zip
