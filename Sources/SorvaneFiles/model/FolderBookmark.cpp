/*
 * Turns a folder into a small record of its path and file system identity, and later uses that
 * record to tell whether a path still leads to the same folder. `make` writes the record, and
 * `read` checks and unpacks it for both `resolve` and `locate`. Those two share one search, which
 * tries the stored path first and then the entries beside it. No state is kept between calls, so
 * each answer reflects the disk only at that moment.
 */
#include "model/FolderBookmark.h"

#include "values/Json.h"
#include "values/PathText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace sorv::app::bookmark {

namespace {

// An inode number is unique only within one device, so both must match. The directory test rejects
// a file that has since been given the same number.
bool sameIdentity(const struct stat& st, std::uint64_t dev, std::uint64_t ino) {
    return S_ISDIR(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == dev &&
           static_cast<std::uint64_t>(st.st_ino) == ino;
}

std::optional<std::string> renamedInPlace(const std::string& path, std::uint64_t dev, std::uint64_t ino) {
    const std::string parent = sorv::path::deletingLastComponent(path);
    if (parent.empty()) return std::nullopt;
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (entry->d_ino != ino) continue;
        struct stat st {};
        // The listing gives only an inode number, so this confirms the device and type. Links are
        // not followed, so a link to the folder is not taken for the folder itself.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameIdentity(st, dev, ino)) {
            found = sorv::path::appending(parent, name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

struct Stored {
    std::string path;
    std::uint64_t dev = 0, ino = 0;
};

std::optional<Stored> read(const Bytes& data) {
    Stored stored;
    try {
        const Json j = Json::parse(std::string(data.begin(), data.end()));
        if (!j.is_object() || !j.contains("path") || !j.contains("dev") || !j.contains("ino"))
            return std::nullopt;
        if (!j["path"].is_string() || !j["dev"].is_number_unsigned() || !j["ino"].is_number_unsigned())
            return std::nullopt;
        stored.path = j["path"].get<std::string>();
        stored.dev = j["dev"].get<std::uint64_t>();
        stored.ino = j["ino"].get<std::uint64_t>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A relative path would depend on the process's working directory, so only absolute ones pass.
    if (stored.path.empty() || stored.path.front() != '/') return std::nullopt;
    return stored;
}

bool isFolder(const std::string& path, std::uint64_t dev, std::uint64_t ino) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && sameIdentity(st, dev, ino);
}

// The bookmarked folder where it is now, when it can be found.
std::optional<std::string> find(const Stored& stored) {
    if (isFolder(stored.path, stored.dev, stored.ino)) return stored.path;
    return renamedInPlace(stored.path, stored.dev, stored.ino);
}

} // namespace

std::optional<Bytes> make(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    try {
        Json j = Json::object();
        j["path"] = sorv::path::standardize(path);
        j["dev"] = static_cast<std::uint64_t>(st.st_dev);
        j["ino"] = static_cast<std::uint64_t>(st.st_ino);
        const std::string text = j.dump();
        return Bytes(text.begin(), text.end());
    } catch (const std::exception&) {
        return std::nullopt; // a path that is not valid UTF-8
    }
}

std::optional<std::string> resolve(const Bytes& data) {
    const auto stored = read(data);
    if (!stored) return std::nullopt;
    // The fallback means a returned path may not exist or may hold another folder.
    return find(*stored).value_or(stored->path);
}

// For example, if `/a/In` is renamed to `/a/Out` and a new `/a/In` is created, the first check
// fails on identity, the search of `/a` finds `/a/Out`, and the result is `moved`.
Located locate(const Bytes& data, const std::string& path) {
    const auto stored = read(data);
    if (!stored) return {};
    if (isFolder(path, stored->dev, stored->ino)) return {Located::Kind::same, path};
    if (auto found = find(*stored)) return {Located::Kind::moved, *found};
    struct stat st {};
    // Not following links here makes a dangling link count as `other` rather than `missing`.
    const bool there = ::lstat(path.c_str(), &st) == 0;
    return {there ? Located::Kind::other : Located::Kind::missing, path};
}

} // namespace sorv::app::bookmark
