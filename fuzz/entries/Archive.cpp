// Archive listing: the bytes are written to a file beside a folder of the same name, then
// listed and checked as the "already unpacked" condition does. Only our wrapper is
// instrumented; libarchive runs as the system ships it.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "model/ArchiveCheck.h"
#include "platform/ArchiveLister.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace sorv::fuzz {

void archive(std::string_view input) {
    const std::string& folder = scratchFolder("archive");
    const std::string path = folder + "/Photos.zip";
    static const bool prepared = [&] {
        // The candidate folder holds the names the seed archives list.
        ::mkdir((folder + "/Photos").c_str(), 0700);
        ::mkdir((folder + "/Photos/b").c_str(), 0700);
        std::ofstream(folder + "/Photos/a.txt") << "a";
        std::ofstream(folder + "/Photos/b/c.txt") << "c";
        return true;
    }();
    (void)prepared;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out) std::abort();
    }
    // Answers are kept per path and modification time: a new time for every input.
    static long long stamp = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000 + ++stamp, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();

    if (auto entries = ArchiveCheck::list(path, 2.0)) {
        check(entries->size() <= ArchiveCheck::kMaxEntries, "a listing longer than the limit is accepted");
        for (const auto& e : *entries) {
            check(!e.empty() && e.front() != '/', "a listing with an absolute or empty name is accepted");
            check(e != ".." && !e.starts_with("../") && e.find("/../") == std::string::npos &&
                      !e.ends_with("/.."),
                  "a listing that climbs out is accepted");
        }
    }
    (void)ArchiveCheck::hasUnpackedCopy(path);
    // A visitor that stops at the first entry.
    (void)ArchiveLister::forEachEntry(path, std::chrono::steady_clock::now() + std::chrono::seconds(2),
                                      [](std::string_view, bool) { return false; });
}

} // namespace sorv::fuzz
