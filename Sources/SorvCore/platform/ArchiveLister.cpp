/*
 * Lists an archive by letting libarchive pull bytes through three callbacks over one file
 * descriptor. forEachEntry opens the file, registers formats and decompressors on a reader,
 * attaches a Source from its own stack and then asks for one header after another. The callbacks
 * and the header loop share that Source: whichever finds the deadline passed sets a flag that
 * stays set, and the flag makes the final result false even if libarchive reported no error. The
 * callbacks must be in place before the open, which already reads data to recognise the
 * compression.
 */
#include "platform/ArchiveLister.h"

#include <archive.h>
#include <archive_entry.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorv::ArchiveLister {

namespace {

using FilterSupport = int (*)(struct archive*);

// Decompressors that libarchive can run itself. Each is tried once on a scratch reader:
// one that answers with a warning would fall back to starting an outside program, and is
// left out.
const std::vector<FilterSupport>& builtInFilters() {
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards.
    static const std::vector<FilterSupport> usable = [] {
        const FilterSupport wanted[] = {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                                        archive_read_support_filter_xz, archive_read_support_filter_zstd,
                                        archive_read_support_filter_lz4};
        std::vector<FilterSupport> out;
        for (auto f : wanted) {
            struct archive* probe = archive_read_new();
            if (!probe) continue;
            if (f(probe) == ARCHIVE_OK) out.push_back(f);
            archive_read_free(probe);
        }
        return out;
    }();
    return usable;
}

// Results are ignored: a format that cannot be registered is simply not recognised later. The
// empty format makes a zero-byte file count as an archive without entries, so its listing succeeds
// without a single visit.
void enableFormats(struct archive* a) {
    archive_read_support_format_zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_warc(a);
    archive_read_support_format_empty(a);
}

// State behind the callbacks. libarchive gets a raw pointer to it and to its buffer, so it must
// outlive the reader. The buffer is reused: each read overwrites the block handed out before.
struct Source {
    int fd = -1;
    Deadline deadline;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    bool timedOut = false;

    bool late() {
        if (std::chrono::steady_clock::now() >= deadline) timedOut = true;
        return timedOut;
    }
};

// Hands libarchive the next block, at most 64 KiB. A negative result is an error and 0 is the end
// of the file. The deadline is tested before the read, so a read already under way is not cut
// short.
la_ssize_t readCallback(struct archive* a, void* data, const void** out) {
    auto* s = static_cast<Source*>(data);
    if (s->late()) {
        archive_set_error(a, ETIMEDOUT, "listing took too long");
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(s->fd, s->buffer.data(), s->buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            archive_set_error(a, errno, "read failed");
            return -1;
        }
        *out = s->buffer.data();
        return n;
    }
}

// Formats that keep their directory at the end, such as zip and 7zip, need this. The result is the
// new absolute offset, not the distance moved.
la_int64_t seekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* s = static_cast<Source*>(data);
    if (s->late()) return ARCHIVE_FATAL;
    const off_t r = lseek(s->fd, static_cast<off_t>(offset), whence);
    return r < 0 ? ARCHIVE_FATAL : static_cast<la_int64_t>(r);
}

// Returns how far it moved: at offset 1000 with a request of 500, lseek gives 1500 and the answer
// is 500. Answering 0 is no error; libarchive then reads the bytes instead, and after the deadline
// that read is what reports the timeout.
la_int64_t skipCallback(struct archive*, void* data, la_int64_t request) {
    auto* s = static_cast<Source*>(data);
    if (s->late()) return 0;
    const off_t here = lseek(s->fd, 0, SEEK_CUR);
    if (here < 0) return 0;
    const off_t there = lseek(s->fd, static_cast<off_t>(request), SEEK_CUR);
    return there < 0 ? 0 : static_cast<la_int64_t>(there - here);
}

// Opens a regular file for reading without following a link, blocking or marking it read.
int openRegularFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // O_NONBLOCK and O_NOCTTY matter only when something else takes the path after the lstat:
    // opening a FIFO then returns at once, and a terminal does not become the controlling one.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags); // not our file: no O_NOATIME
    if (fd < 0) return -1;
    // The item may have been swapped between the check and the open.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string utf8OrReplaced(const char* bytes) {
    std::string in(bytes);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(in);
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

bool forEachEntry(const std::string& path, Deadline deadline,
                  const std::function<bool(std::string_view name, bool isFolder)>& visit) {
    Source source;
    source.deadline = deadline;
    source.fd = openRegularFile(path);
    if (source.fd < 0) return false;

    struct archive* a = archive_read_new();
    if (!a) {
        ::close(source.fd);
        return false;
    }
    enableFormats(a);
    for (auto f : builtInFilters())
        f(a);
    archive_read_set_read_callback(a, readCallback);
    archive_read_set_seek_callback(a, seekCallback);
    archive_read_set_skip_callback(a, skipCallback);
    archive_read_set_callback_data(a, &source);

    bool ok = archive_read_open1(a) == ARCHIVE_OK;
    while (ok) {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        // Codes get more negative with severity: a warning (-20) still carries a usable entry and
        // passes, while a failed (-25) or fatal (-30) header ends the listing.
        if (r < ARCHIVE_WARN || source.late()) {
            ok = false;
            break;
        }
        const char* name = archive_entry_pathname_utf8(entry);
        // The UTF-8 form is null when the stored name cannot be converted. The raw bytes are taken
        // then, and utf8OrReplaced repairs them.
        if (!name) name = archive_entry_pathname(entry);
        if (!name) {
            ok = false;
            break;
        }
        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        if (!visit(utf8OrReplaced(name), folder)) break;
    }
    // No close callback is registered, so the descriptor stays ours to close, after the reader
    // that uses it is gone.
    archive_read_free(a);
    ::close(source.fd);
    return ok && !source.timedOut;
}

} // namespace sorv::ArchiveLister
