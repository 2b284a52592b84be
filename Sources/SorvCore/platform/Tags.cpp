/*
 * Converts between a list of tags and the single comma-separated attribute value that stores them.
 * `read` fetches the value and gives it to `parse`; `write` joins a whole list and replaces the
 * value, so adding one tag means reading, extending and writing back the full list.
 */
#include "platform/Tags.h"

#include "platform/Xattr.h"

#include <cerrno>
#include <sys/xattr.h>

namespace sorv::Tags {

std::vector<std::string> parse(std::string_view raw) {
    std::vector<std::string> tags;
    size_t start = 0;
    // `<=` lets the piece after a last comma be visited as well. "a, b,," yields "a", " b" and two
    // empty pieces, which leaves "a" and "b"; the start then passes the size and the loop ends.
    while (start <= raw.size()) {
        size_t end = raw.find(',', start);
        if (end == std::string_view::npos) end = raw.size();
        std::string_view piece = raw.substr(start, end - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\0'))
            piece.remove_suffix(1);
        if (!piece.empty()) tags.emplace_back(piece);
        start = end + 1;
    }
    return tags;
}

std::vector<std::string> read(const std::string& path, const Xattr::Names* listed) {
    if (!Xattr::mayHold(listed, kAttribute)) return {};
    const auto raw = Xattr::get(path, kAttribute, 1);
    if (!raw) return {};
    return parse(*raw);
}

void write(const std::string& path, const std::vector<std::string>& tags) {
    std::string joined;
    for (const auto& t : tags) {
        // The check runs while joining, before any attribute call, so a refused tag leaves the old
        // value in place.
        if (t.find(',') != std::string::npos)
            throw FileError(FileError::fileWriteUnknown, path, path, std::nullopt,
                            "The tag “" + t + "” holds a comma, which tags on this system can’t hold.");
        if (!joined.empty()) joined += ',';
        joined += t;
    }
    int rc;
    if (joined.empty()) {
        rc = ::lremovexattr(path.c_str(), kAttribute);
        // ENODATA means there was no attribute to remove, which is already the state asked for.
        if (rc != 0 && errno == ENODATA) rc = 0;
    } else {
        rc = ::lsetxattr(path.c_str(), kAttribute, joined.data(), joined.size(), 0);
    }
    if (rc == 0) return;
    // Linux answers EPERM for `user.` attributes on a symbolic link, and ENOTSUP comes from file
    // systems without them.
    if (errno == ENOTSUP || errno == EPERM)
        throw FileError(FileError::fileWriteUnknown, path, path, errno,
                        "This item can’t hold tags (links and some disks can’t).");
    throw fileErrorFromErrno(errno, path, FileAccess::write);
}

} // namespace sorv::Tags
