/*
 * Gives an item's path one comparable form by resolving links in its parent folder while leaving
 * its own name alone. The path is split, the folder half is answered from a shared map or from
 * disk, and the halves are joined again.
 */
#include "model/Paths.h"

#include "values/DateTime.h"
#include "values/PathText.h"

#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace sorv::Paths {

namespace {

constexpr double kLifetime = 5.0;
constexpr std::size_t kMaxEntries = 20000;

struct Cached {
    std::string resolved;
    DateTime at;
};

std::mutex& cacheLock() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, Cached>& cache() {
    static std::unordered_map<std::string, Cached> c;
    return c;
}

} // namespace

std::string resolvedFolder(const std::string& url) {
    const DateTime now = DateTime::now();
    {
        // The lock is released before the disk is read, so slow resolving holds up no other
        // caller; two threads missing the same folder both resolve it.
        std::lock_guard guard(cacheLock());
        auto it = cache().find(url);
        if (it != cache().end() && now.since(it->second.at) < kLifetime) return it->second.resolved;
    }
    std::string resolved = path::resolvingSymlinks(url);
    struct stat st {};
    // A folder that stat cannot reach is answered but not stored, so one created a moment later is
    // seen on the next call.
    if (stat(url.c_str(), &st) != 0) return resolved;
    std::lock_guard guard(cacheLock());
    if (cache().size() > kMaxEntries) cache().clear();
    cache().insert_or_assign(url, Cached{resolved, now});
    return resolved;
}

FolderAndName folderAndName(const std::string& p) {
    // A standard path of two components or more, as nearly every journaled one is: its
    // parent and name are the text either side of its last "/".
    if (const size_t slash = p.rfind('/'); slash != std::string::npos && slash > 0 && path::isStandard(p))
        return {p.substr(0, slash), p.substr(slash + 1)};
    return {path::standardize(path::deletingLastComponent(p)), path::lastComponent(p)};
}

std::string canonical(const std::string& p) {
    const FolderAndName parts = folderAndName(p);
    return path::appending(resolvedFolder(parts.folder), parts.name);
}

} // namespace sorv::Paths
