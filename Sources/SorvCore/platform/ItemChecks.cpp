#include "platform/ItemChecks.h"

#include "platform/Hashing.h"
#include "values/PathText.h"
#include "values/ShortMemo.h"
#include "values/TextKey.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace sorv::ItemChecks {

std::optional<std::string> linkText(const std::string& p) {
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
}

bool changedBetween(const std::string& p, DateTime from, DateTime until) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    const DateTime changed = DateTime::fromTimespec(st.st_ctim);
    return changed >= from.adding(-2) && changed <= until.adding(2);
}

bool sameTree(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return false;
    if (S_ISLNK(sa.st_mode)) {
        const auto la = linkText(a);
        return la && linkText(b) == la;
    }
    if (S_ISREG(sa.st_mode)) {
        if (sa.st_size != sb.st_size) return false;
        const auto ha = Hashing::sha256(a);
        if (!ha) return false;
        const auto hb = Hashing::sha256(b);
        return hb && *ha == *hb;
    }
    if (!S_ISDIR(sa.st_mode)) return false; // a pipe or a device is never judged the same
    auto names = [](const std::string& folder) -> std::optional<std::vector<std::string>> {
        DIR* d = ::opendir(folder.c_str());
        if (!d) return std::nullopt;
        std::vector<std::string> out;
        errno = 0;
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") out.push_back(name);
            errno = 0;
        }
        const bool failed = errno != 0;
        ::closedir(d);
        if (failed) return std::nullopt;
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto na = names(a);
    if (!na) return false;
    const auto nb = names(b);
    if (!nb || *na != *nb) return false;
    for (const auto& name : *na)
        if (!sameTree(path::appending(a, name), path::appending(b, name))) return false;
    return true;
}

bool isSymlink(const std::string& p) {
    return linkText(p).has_value();
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    if (sa.st_dev != sb.st_dev) return false;
    if (sa.st_ino == sb.st_ino) return true;
    // Where numbers do not last, each spelling of a name gets its own number, even for one
    // item: two spellings of one name in one folder that agree in everything else are
    // taken as one item. (Taken wrongly, nothing is lost: a change of letter case never
    // replaces the other item, and fails.)
    return !inodesLast(a, sa.st_dev) && (sa.st_mode & S_IFMT) == (sb.st_mode & S_IFMT) &&
           sa.st_size == sb.st_size && sa.st_mtim.tv_sec == sb.st_mtim.tv_sec &&
           sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec &&
           path::deletingLastComponent(a) == path::deletingLastComponent(b) &&
           TextKey::lower(path::lastComponent(a)) == TextKey::lower(path::lastComponent(b));
}

bool inodesLast(const std::string& path, std::uint64_t device) {
    // A program behind the file system (FUSE) numbers items as it is asked about them and
    // afresh once the kernel has let go of them. Asked once per disk every few seconds: a
    // question that would cost a round trip to that program for every item.
    static ShortMemo known(5.0);
    return known.value(std::to_string(static_cast<unsigned long long>(device)), [&] {
        struct statfs fs {};
        constexpr long kFuse = 0x65735546;
        return ::statfs(path.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kFuse ? "0" : "1";
    }) == "1";
}

bool sameContent(const std::string& a, const std::string& b) {
    // A link is copied as a link, so its copy must hold the same target text; comparing
    // through the link would compare the target with itself, and a dangling link could
    // never be verified at all.
    if (const auto link = linkText(a)) return linkText(b) == link;
    struct stat sa {};
    if (::stat(a.c_str(), &sa) != 0) return false;
    if (S_ISDIR(sa.st_mode)) return folderSize(a) == folderSize(b);
    struct stat la {
    }, lb{};
    if (::lstat(a.c_str(), &la) != 0 || ::lstat(b.c_str(), &lb) != 0) return false;
    if (la.st_size != lb.st_size) return false;
    if (la.st_size > kHashLimit) return true;
    const auto ha = Hashing::sha256(a);
    if (!ha) return false;
    const auto hb = Hashing::sha256(b);
    return hb && *ha == *hb;
}

namespace {

char typeLetter(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return 'f';
    case S_IFDIR:
        return 'd';
    case S_IFLNK:
        return 'l';
    case S_IFIFO:
        return 'p';
    case S_IFSOCK:
        return 's';
    case S_IFCHR:
        return 'c';
    case S_IFBLK:
        return 'b';
    default:
        return '?';
    }
}

// The colon-separated parts of an identity text: how many there are, and the first four
// (device, inode, type, and time or generation), which are all anyone reads. Asked for both
// identities of every item an undo puts back, so it makes no list.
struct Parts {
    std::array<std::string_view, 4> first;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    std::string_view operator[](std::size_t i) const { return first[i]; }
};

Parts parts(std::string_view id) {
    Parts out;
    for (size_t at = 0;;) {
        const size_t colon = id.find(':', at);
        if (out.count < out.first.size())
            out.first[out.count] =
                id.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
        ++out.count;
        if (colon == std::string_view::npos) return out;
        at = colon + 1;
    }
}

} // namespace

std::optional<std::uint32_t> generation(const std::string& p, unsigned type) {
    // Opening anything but a file or a folder may have effects of its own (a device, a
    // pipe that waits for its writer).
    if (!S_ISREG(type) && !S_ISDIR(type)) return std::nullopt;
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                         (S_ISDIR(type) ? O_DIRECTORY : 0));
    if (fd < 0) return std::nullopt;
    int value = 0; // the kernel writes an int, whatever the request's declared type
    const int r = ::ioctl(fd, FS_IOC_GETVERSION, &value);
    ::close(fd);
    if (r != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

namespace {

// An identity is made for every item a scan reads, so its text is written straight into
// one buffer: no number goes through a string of its own.
class IdText {
  public:
    void number(unsigned long long v) { m_end = std::to_chars(m_end, m_buf + sizeof m_buf, v).ptr; }
    void number(long long v) { m_end = std::to_chars(m_end, m_buf + sizeof m_buf, v).ptr; }
    void put(char c) { *m_end++ = c; }
    // "seconds.nanoseconds", the nanoseconds in nine digits.
    void time(long long seconds, unsigned nanoseconds) {
        number(seconds);
        put('.');
        char digits[16];
        const auto length =
            static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, nanoseconds).ptr - digits);
        // Zeros in front up to nine digits; a count that reached a billion keeps all its digits.
        for (size_t pad = length; pad < 9; ++pad)
            put('0');
        m_end = std::copy(digits, digits + length, m_end);
    }
    std::string text() const { return std::string(m_buf, static_cast<size_t>(m_end - m_buf)); }

  private:
    char m_buf[128];
    char* m_end = m_buf;
};

} // namespace

Identity identityOf(const struct statx& sx, const std::string& path) {
    Identity out;
    const auto device = static_cast<unsigned long long>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    IdText id;
    id.number(device);
    id.put(':');
    id.number(static_cast<unsigned long long>(sx.stx_ino));
    id.put(':');
    id.put(typeLetter(sx.stx_mode));
    const auto modified = [&](char mark) {
        id.put(':');
        id.put(mark);
        id.time(static_cast<long long>(sx.stx_mtime.tv_sec), static_cast<unsigned>(sx.stx_mtime.tv_nsec));
    };
    if (sx.stx_mask & STATX_BTIME) {
        id.put(':');
        id.time(static_cast<long long>(sx.stx_btime.tv_sec), static_cast<unsigned>(sx.stx_btime.tv_nsec));
    } else if (!inodesLast(path, device)) {
        // The number is no mark of the item here: "n" says so, and a file keeps its
        // modification time as all there is to tell it by.
        if (S_ISREG(sx.stx_mode)) {
            modified('n');
        } else {
            id.put(':');
            id.put('n');
        }
    } else if (const auto g = generation(path, sx.stx_mode & S_IFMT)) {
        id.put(':');
        id.put('g');
        id.number(static_cast<unsigned long long>(*g));
    } else if (S_ISREG(sx.stx_mode)) {
        // A folder's time changes with what it holds and, on some disks, with its move.
        modified('m');
    }
    out.id = id.text();
    if (S_ISREG(sx.stx_mode)) out.size = static_cast<std::int64_t>(sx.stx_size);
    return out;
}

bool Status::isSymlink() const {
    return S_ISLNK(type);
}

bool Status::isDirectory() const {
    return S_ISDIR(type);
}

std::optional<Status> status(const std::string& p) {
    struct statx sx {};
    if (::statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    Status out;
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.type = sx.stx_mode & S_IFMT;
    out.identity = identityOf(sx, p);
    if (sx.stx_mask & STATX_BTIME) {
        timespec born{};
        born.tv_sec = sx.stx_btime.tv_sec;
        born.tv_nsec = sx.stx_btime.tv_nsec;
        out.born = DateTime::fromTimespec(born);
    }
    return out;
}

std::optional<Identity> identity(const std::string& p) {
    auto s = status(p);
    if (!s) return std::nullopt;
    return std::move(s->identity);
}

char typeOf(std::string_view id) {
    const auto p = parts(id);
    return p.size() > 2 && p[2].size() == 1 ? p[2].front() : '?';
}

Sameness compare(std::string_view recordedId, std::optional<std::int64_t> recordedSize, const Identity& now) {
    const auto was = parts(recordedId);
    const auto is = parts(now.id);
    const std::string_view wasType = was.size() > 2 ? was[2] : (recordedSize ? "f" : "");
    const std::string_view isType = is.size() > 2 ? is[2] : "";
    if (!wasType.empty() && !isType.empty() && wasType != isType) return Sameness::otherType;
    if (was.size() < 2 || is.size() < 2 || was[0] != is[0]) return Sameness::otherItem;
    const auto numbersLast = [](const Parts& p) { return p.size() < 4 || !p[3].starts_with('n'); };
    if (!numbersLast(was) || !numbersLast(is)) {
        // Only a file's modification time is left to go by (either side may hold it in
        // the older "m" form); a folder or a link cannot be told from another at all.
        const auto modified = [](const Parts& p) {
            return p.size() > 3 && p[3].size() > 1 && (p[3].front() == 'm' || p[3].front() == 'n')
                       ? p[3].substr(1)
                       : std::string_view();
        };
        const std::string_view a = modified(was), b = modified(is);
        if (recordedSize && now.size && *recordedSize != *now.size) return Sameness::cannotTell;
        return a.empty() || b.empty() || a == b ? Sameness::same : Sameness::cannotTell;
    }
    if (was[1] != is[1]) return Sameness::otherItem;
    if (was.size() > 3 && is.size() > 3 && was[3] != is[3]) {
        // A modification time is no birth mark: the file may only have been written to.
        if (was[3].starts_with('m') && is[3].starts_with('m')) return Sameness::cannotTell;
        return Sameness::reusedInode;
    }
    return Sameness::same;
}

bool walkBelow(const std::string& url, const std::function<bool(const struct stat*)>& visit) {
    char* paths[] = {const_cast<char*>(url.c_str()), nullptr};
    FTS* fts = fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!fts) return false;
    bool started = false;
    while (FTSENT* e = fts_read(fts)) {
        if (e->fts_level == 0) {
            if (e->fts_info != FTS_D) { // not a readable folder: nothing to walk
                fts_close(fts);
                return false;
            }
            started = true;
            continue;
        }
        if (e->fts_info == FTS_DP) continue; // a folder seen again after its contents
        const bool readable = e->fts_info != FTS_NS && e->fts_info != FTS_ERR;
        if (!visit(readable ? e->fts_statp : nullptr)) break;
    }
    fts_close(fts);
    return started;
}

std::int64_t folderSize(const std::string& url) {
    std::int64_t total = 0;
    walkBelow(url, [&](const struct stat* st) {
        if (st && !S_ISDIR(st->st_mode)) total += static_cast<std::int64_t>(st->st_size);
        return true;
    });
    return total;
}

} // namespace sorv::ItemChecks
