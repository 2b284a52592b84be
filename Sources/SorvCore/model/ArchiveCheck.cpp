/*
 * Decides by names alone: an archive counts as unpacked when its listed files all exist under a
 * neighbouring folder, whatever their size or content there. hasUnpackedCopy looks for candidate
 * folders first, then asks the memo, and list and the path tests run inside the memo's callback.
 * Names are filtered in list before allInside joins them to a folder, so the helpers rely on that
 * order.
 */
#include "model/ArchiveCheck.h"

#include "platform/ArchiveLister.h"
#include "platform/FileOps.h"
#include "values/PathText.h"

#include <cstdio>
#include <sys/stat.h>

namespace sorv::ArchiveCheck {

namespace {

bool isFolder(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares whole components, so "a..b/c" passes while "a/.." is caught.
bool hasDotDotPart(std::string_view s) {
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string_view::npos) j = s.size();
        if (s.substr(i, j - i) == "..") return true;
        i = j + 1;
    }
    return false;
}

// True for an empty list, so the caller has to rule that case out first.
bool allInside(const std::string& folder, const std::vector<std::string>& rels) {
    for (const auto& r : rels)
        if (!FileOps::exists(folder + "/" + r)) return false;
    return true;
}

// The rests after a shared first component, when every entry has that same first
// component followed by "/"; absent otherwise.
std::optional<std::vector<std::string>> belowSharedTopFolder(const std::vector<std::string>& entries) {
    std::optional<std::string> top;
    std::vector<std::string> rests;
    for (const auto& e : entries) {
        size_t start = e.find_first_not_of('/');
        if (start == std::string::npos) return std::nullopt;
        const size_t slash = e.find('/', start);
        const std::string first =
            e.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (top && *top != first) return std::nullopt;
        top = first;
        // One file at the top level, such as "readme.txt", means there is no shared folder to
        // strip.
        if (e.find('/') == std::string::npos) return std::nullopt;
        rests.push_back(e.substr(slash + 1));
    }
    if (!top) return std::nullopt;
    return rests;
}

// "Photos.tar.gz" loses ".gz" and then ".tar", giving "Photos".
std::string baseName(const std::string& url) {
    std::string base = path::deletingPathExtension(path::lastComponent(url));
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".tar") == 0) base.erase(base.size() - 4);
    return base;
}

} // namespace

ShortMemo& memo() {
    static ShortMemo m(5.0);
    return m;
}

std::optional<std::vector<std::string>> list(const std::string& url, double timeLimitSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(timeLimitSeconds));
    std::vector<std::string> out;
    bool refused = false;
    const bool listed = ArchiveLister::forEachEntry(url, deadline, [&](std::string_view raw, bool folder) {
        std::string_view line = raw;
        while (line.substr(0, 2) == "./")
            line.remove_prefix(2);
        // Skipped entries return true to go on with the walk, and do not count towards
        // kMaxEntries.
        if (line.empty() || line.back() == '/' || folder) return true;
        if (line.substr(0, 9) == "__MACOSX/") return true;
        const size_t slash = line.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? line : line.substr(slash + 1);
        if (last == ".DS_Store" || last.substr(0, 2) == "._") return true;
        if (line.front() == '/' || hasDotDotPart(line)) {
            refused = true;
            return false;
        }
        out.emplace_back(line);
        // Tested after the append, so 20,000 entries pass and the next one refuses the listing.
        if (out.size() > kMaxEntries) {
            refused = true;
            return false;
        }
        return true;
    });
    if (!listed || refused) return std::nullopt;
    return out;
}

bool hasUnpackedCopy(const std::string& url) {
    const std::string folder = path::deletingLastComponent(url);
    const std::string base = baseName(url);
    std::vector<std::string> candidates;
    for (const std::string& name : {base, base + " 2"}) {
        if (name.empty()) continue;
        const std::string c = path::appending(folder, name);
        if (c != url && isFolder(c)) candidates.push_back(c);
    }
    // Leaves before the memo and the listing, so an archive with no folder beside it costs only
    // the stat calls.
    if (candidates.empty()) return false;

    double mtime = 0;
    struct stat st {};
    if (stat(url.c_str(), &st) == 0)
        mtime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.6f", mtime);
    // The modification time is part of the key, so an archive rewritten at the same path is listed
    // afresh. If stat fails, the time stays 0.
    const std::string key = "unpacked|" + url + "|" + stamp;

    const std::string value = memo().value(key, [&]() -> std::string {
        const auto entries = list(url);
        if (!entries || entries->empty()) return "";
        const auto rests = belowSharedTopFolder(*entries);
        for (const auto& c : candidates) {
            // The names are tried as listed, then without their shared top folder: "Photos/a.jpg"
            // matches as "Photos/Photos/a.jpg" or as "Photos/a.jpg".
            if (allInside(c, *entries)) return "1";
            if (rests && allInside(c, *rests)) return "1";
        }
        return "";
    });
    return value == "1";
}

} // namespace sorv::ArchiveCheck
