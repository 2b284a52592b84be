// Reading the facts of many items: FileItem::readAll against the single-threaded floor of
// the same system calls (list the folder, lstat, and the lgetxattr calls a read makes).
//
// Usage: ReadAllBench [folder-for-fixtures]   (default $TMPDIR or /tmp)
// For 10,000 and 100,000 files, with and without tags and download sources, it prints the
// best of three warm runs of each and their ratio. The fixtures are removed at the end.

#include "model/FileItem.h"
#include "platform/FileDates.h"
#include "platform/WhereFrom.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace FileDates = sorv::FileDates;
namespace WhereFrom = sorv::WhereFrom;

using Clock = std::chrono::steady_clock;

std::vector<std::string> listFolder(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// What one item costs at the least: its status and the attributes a read asks for.
std::size_t plainLoop(const std::string& dir) {
    std::size_t seen = 0;
    char buf[4096];
    for (const auto& p : listFolder(dir)) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0) continue;
        for (const char* attr : {FileDates::kAddedAttribute, "user.xdg.tags", WhereFrom::kOriginAttribute,
                                 WhereFrom::kReferrerAttribute})
            lgetxattr(p.c_str(), attr, buf, sizeof buf);
        ++seen;
    }
    return seen;
}

std::size_t parallelRead(const std::string& dir) {
    std::size_t seen = 0;
    for (const auto& item : sorv::FileItem::readAll(listFolder(dir)))
        if (item) ++seen;
    return seen;
}

template <class F> double bestOfThree(F&& f, std::size_t expected) {
    double best = 1e30;
    f(); // warm the caches
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const std::size_t n = f();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (n != expected) std::fprintf(stderr, "  (saw %zu of %zu items)\n", n, expected);
        best = std::min(best, s);
    }
    return best;
}

void makeFixture(const std::string& dir, std::size_t count, bool attrs) {
    mkdir(dir.c_str(), 0755);
    const char* exts[] = {"pdf", "jpg", "txt", "zip", "unknownext", "mkv", "docx", ""};
    for (std::size_t i = 0; i < count; ++i) {
        const char* ext = exts[i % 8];
        std::string p = dir + "/file" + std::to_string(i) + (*ext ? "." : "") + ext;
        const int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) continue;
        if (write(fd, "data", 4) < 0) {
        }
        close(fd);
        if (attrs) {
            const std::string tags = "Red,Work";
            const std::string origin = "https://downloads.example.com/files/" + std::to_string(i);
            setxattr(p.c_str(), "user.xdg.tags", tags.data(), tags.size(), 0);
            setxattr(p.c_str(), WhereFrom::kOriginAttribute, origin.data(), origin.size(), 0);
        }
    }
}

int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return remove(p);
}

} // namespace

int main(int argc, char** argv) {
    std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string root = base + "/sorv-readall-XXXXXX";
    if (!mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("fixtures in %s, %u hardware threads\n", root.c_str(), std::thread::hardware_concurrency());
    std::printf("%-10s %-7s %14s %14s %8s\n", "files", "xattrs", "readAll (s)", "1-thread (s)", "ratio");
    for (std::size_t count : {std::size_t(10000), std::size_t(100000)}) {
        for (bool attrs : {false, true}) {
            const std::string dir = root + "/" + std::to_string(count) + (attrs ? "-attrs" : "-plain");
            makeFixture(dir, count, attrs);
            const double ours = bestOfThree([&] { return parallelRead(dir); }, count);
            const double floor = bestOfThree([&] { return plainLoop(dir); }, count);
            std::printf("%-10zu %-7s %14.4f %14.4f %7.2fx\n", count, attrs ? "yes" : "no", ours, floor,
                        floor / ours);
            std::fflush(stdout);
        }
    }
    nftw(root.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    return 0;
}
