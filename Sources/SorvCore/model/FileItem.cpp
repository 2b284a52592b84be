#include "model/FileItem.h"

#include "model/KindDetector.h"
#include "model/Rule.h"
#include "platform/FileDates.h"
#include "platform/ItemChecks.h"
#include "platform/MimeTypes.h"
#include "platform/Packages.h"
#include "platform/Tags.h"
#include "platform/WhereFrom.h"
#include "platform/Xattr.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <atomic>
#include <fcntl.h>
#include <fts.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace sorv {

namespace {

std::string lowerExtension(std::string_view pathOrName) {
    std::string ext = path::pathExtension(pathOrName);
    bool ascii = true;
    for (char& c : ext) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Non-ASCII extensions need the real lower-case mapping; bytes that are not UTF-8 are
    // kept as they are rather than replaced.
    if (!ascii && path::isValidUtf8(ext)) return TextKey::lower(ext);
    return ext;
}

DateTime fromStatx(const statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return DateTime::fromTimespec(ts);
}

bool isPlaceholderExtension(std::string_view ext) {
    return ext == "icloud" || ext == "nextcloud" || ext == "owncloud";
}

// The folder an item is read in, whose identity a recorded date added is checked against.
// Asked once for a run of items from one folder (a scan reads thousands from one).
struct Folder {
    std::string path;
    std::optional<std::pair<dev_t, ino_t>> identity;

    const std::optional<std::pair<dev_t, ino_t>>& of(const std::string& url) {
        const std::string_view folder = path::parentView(url);
        if (folder == path && !path.empty()) return identity;
        path = folder;
        struct stat st {};
        identity.reset();
        if (::stat(path.c_str(), &st) == 0) identity.emplace(st.st_dev, st.st_ino);
        return identity;
    }
};

std::optional<FileItem> readItem(const std::string& url, bool deepSize, Folder& folder);

} // namespace

FileItem::FileItem(std::string url_, std::optional<std::string> name_, std::optional<std::string> ext_,
                   FileKind kind_, std::int64_t size_, bool isDirectory_, bool isPackage_, bool isSymlink_,
                   std::optional<DateTime> dateAdded_, std::optional<DateTime> dateCreated_,
                   std::optional<DateTime> dateModified_, std::optional<DateTime> dateOpened_,
                   std::vector<std::string> tags_, std::vector<std::string> whereFrom_,
                   std::optional<std::string> volumeID_)
    : url(std::move(url_)), name(name_ ? std::move(*name_) : path::lastComponent(url)),
      ext(ext_ ? std::move(*ext_) : lowerExtension(url)), kind(kind_), size(size_), isDirectory(isDirectory_),
      isPackage(isPackage_), isSymlink(isSymlink_), dateAdded(dateAdded_), dateCreated(dateCreated_),
      dateModified(dateModified_), dateOpened(dateOpened_), tags(std::move(tags_)),
      whereFrom(std::move(whereFrom_)), volumeID(std::move(volumeID_)) {}

std::string FileItem::baseName() const {
    // Cut at the name's own last dot rather than by the length of the lower-cased
    // extension: lower-casing may change the length of non-ASCII text.
    if (ext.empty()) return name;
    return path::deletingPathExtension(name);
}

bool FileItem::hasTextSafeNames() const {
    if (!path::isValidUtf8(url) || !path::isValidUtf8(name)) return false;
    for (const auto& t : tags)
        if (!path::isValidUtf8(t)) return false;
    return true;
}

DateTime FileItem::tokenDate(ConditionField field) const {
    std::optional<DateTime> own;
    switch (field) {
    case ConditionField::dateCreated:
        own = dateCreated;
        break;
    case ConditionField::dateModified:
        own = dateModified;
        break;
    case ConditionField::dateOpened:
        own = dateOpened;
        break;
    default:
        own = dateAdded;
        break;
    }
    if (own) return *own;
    if (dateAdded) return *dateAdded;
    if (dateCreated) return *dateCreated;
    if (dateModified) return *dateModified;
    return DateTime::now();
}

std::optional<FileItem> FileItem::read(const std::string& url, bool deepSize) {
    Folder folder;
    return readItem(url, deepSize, folder);
}

namespace {

std::optional<FileItem> readItem(const std::string& url, bool deepSize, Folder& folder) {
    struct statx sx {};
    if (statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    const mode_t mode = sx.stx_mode;
    FileItem item;
    item.url = url;
    item.name = path::lastComponent(url);
    item.ext = lowerExtension(item.name); // the name is the path's last component: same extension
    item.isDirectory = S_ISDIR(mode);
    item.isSymlink = S_ISLNK(mode);
    item.isPackage = item.isDirectory && Packages::isPackageExtension(item.ext);

    if (item.isDirectory)
        item.size = deepSize ? ItemChecks::folderSize(url) : 0;
    else
        item.size = static_cast<std::int64_t>(sx.stx_size);

    // One listing of the attribute names spares reading each attribute the item lacks.
    const std::optional<Xattr::Names> attributes = Xattr::Names::of(url);
    const Xattr::Names* listed = attributes ? &*attributes : nullptr;

    // The content type is looked up only when the extension table cannot decide.
    std::optional<std::string> contentType;
    if (!item.isSymlink && !item.isDirectory && !KindDetector::byExt().count(item.ext))
        contentType = MimeTypes::shared().typeForName(item.name);
    item.kind = KindDetector::detect(item.ext, contentType, item.isDirectory, item.isPackage, item.isSymlink);
    if ((item.kind == FileKind::image || item.kind == FileKind::movie) &&
        KindDetector::isScreenCapture(url, item.name, listed))
        item.kind = FileKind::screenshot;

    item.volumeID =
        std::to_string(static_cast<unsigned long long>(makedev(sx.stx_dev_major, sx.stx_dev_minor)));
    item.identity = ItemChecks::identityOf(sx, url).id;

    // Date added: our own record while the item is still in the folder it was written
    // in; otherwise the status-change time, which a move into a folder sets. Birth time
    // would make an old file just moved into Downloads look old.
    {
        std::optional<DateTime> recorded;
        if (Xattr::mayHold(listed, FileDates::kAddedAttribute))
            if (const auto& where = folder.of(url))
                recorded = FileDates::recordedAdded(url, where->first, where->second);
        item.dateAdded = recorded ? recorded : std::optional<DateTime>(fromStatx(sx.stx_ctime));
    }
    if (sx.stx_mask & STATX_BTIME) item.dateCreated = fromStatx(sx.stx_btime);
    item.dateModified = fromStatx(sx.stx_mtime);
    item.dateOpened = fromStatx(sx.stx_atime);

    if (!item.isSymlink) { // links cannot carry user attributes
        item.tags = Tags::read(url, listed);
        item.whereFrom = WhereFrom::read(url, listed);
    }
    item.isHidden = !item.name.empty() && item.name.front() == '.';
    item.isCloudPlaceholder = isPlaceholderExtension(item.ext);
    return item;
}

} // namespace

std::vector<std::optional<FileItem>> FileItem::readAll(const std::vector<std::string>& urls) {
    std::vector<std::optional<FileItem>> items(urls.size());
    const std::size_t chunks = (urls.size() + readAllChunk - 1) / readAllChunk;
    if (chunks == 0) return items;
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::vector<std::pair<std::size_t, std::optional<FileItem>>> local;
        Folder folder;
        for (;;) {
            const std::size_t c = next.fetch_add(1);
            if (c >= chunks) return;
            const std::size_t begin = c * readAllChunk, end = std::min(urls.size(), begin + readAllChunk);
            local.clear();
            local.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i)
                local.emplace_back(i, readItem(urls[i], false, folder));
            std::lock_guard guard(lock);
            for (auto& [i, r] : local)
                items[i] = std::move(r);
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(chunks, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    return items;
}

namespace {

// Walks everything below `url` without following links; calls `visit` with each entry's
// status (nullptr when it cannot be read). `visit` returns false to stop. False when the
// walk cannot start.

} // namespace

std::optional<DateTime> FileItem::newestModification(const std::string& url, std::optional<DateTime> own,
                                                     DateTime now) {
    std::optional<DateTime> newest = own;
    int count = 0;
    bool overLimit = false;
    ItemChecks::walkBelow(url, [&](const struct stat* st) {
        if (count >= modificationScanLimit) {
            overLimit = true;
            return false;
        }
        ++count;
        if (st) {
            const DateTime m = DateTime::fromTimespec(st->st_mtim);
            if (!newest || m > *newest) newest = m;
        }
        return true;
    });
    return overLimit ? std::optional<DateTime>(now) : newest;
}

} // namespace sorv

size_t std::hash<sorv::FileItem>::operator()(const sorv::FileItem& item) const noexcept {
    size_t h = 1469598103934665603ull;
    auto mix = [&](size_t v) { h = (h ^ v) * 1099511628211ull; };
    auto text = [&](const std::string& s) { mix(std::hash<std::string>{}(s)); };
    auto date = [&](const std::optional<sorv::DateTime>& d) {
        mix(d.has_value());
        if (d) mix(std::hash<sorv::DateTime>{}(*d));
    };
    auto list = [&](const std::vector<std::string>& l) {
        mix(l.size());
        for (const auto& s : l)
            text(s);
    };
    text(item.url);
    text(item.name);
    text(item.ext);
    mix(std::hash<std::string_view>{}(sorv::raw(item.kind)));
    mix(std::hash<std::int64_t>{}(item.size));
    mix(item.isDirectory);
    mix(item.isPackage);
    mix(item.isSymlink);
    date(item.dateAdded);
    date(item.dateCreated);
    date(item.dateModified);
    date(item.dateOpened);
    list(item.tags);
    list(item.whereFrom);
    mix(item.volumeID.has_value());
    if (item.volumeID) text(*item.volumeID);
    mix(item.isHidden);
    mix(item.isCloudPlaceholder);
    mix(item.identity.has_value());
    if (item.identity) text(*item.identity);
    return h;
}
