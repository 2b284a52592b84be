// How fast the duplicate finder searches a tree, against the common duplicate finders and a
// plain reference, on the same tree in the same run.
//
// Usage: DuplicatesBench ROOT [runs]
//   ROOT: a tree made by `gendup.py ROOT` (12,300 files, about 4 GiB, 2,000 exact copies and
//         300 same-size files that differ only in their last bytes).
//   runs: timed runs of each finder (default 3); the best wall time counts.
//
// The tree is read once before timing, so every finder works from the page cache. Compared:
//   - Duplicates::find, recursive, minimum size 1;
//   - a plain reference: size buckets, then SHA-256 of every same-size file on one thread;
//   - `jdupes -r`, `rmlint -T df` and `fdupes -r` when installed (Debian packages of those
//     names), their groups read from their standard output.
// Prints each finder's groups and files, its best wall time and its ratio to ours.

#include "automation/Duplicates.h"
#include "model/IgnoreList.h"
#include "platform/Hashing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace sorv;

namespace {

struct Result {
    std::string name;
    bool ran = false;
    size_t groups = 0, files = 0;
    double seconds = 0;
};

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::pair<std::string, off_t>>* gFiles;
int collect(const char* path, const struct stat* st, int type, FTW*) {
    if (type == FTW_F && S_ISREG(st->st_mode)) gFiles->emplace_back(path, st->st_size);
    return 0;
}

std::vector<std::pair<std::string, off_t>> listTree(const std::string& root) {
    std::vector<std::pair<std::string, off_t>> files;
    gFiles = &files;
    nftw(root.c_str(), collect, 64, FTW_PHYS);
    return files;
}

void warm(const std::string& root) {
    std::vector<char> buf(1 << 20);
    for (const auto& [path, size] : listTree(root)) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) continue;
        while (std::fread(buf.data(), 1, buf.size(), f) > 0) {
        }
        std::fclose(f);
    }
}

Result ours(const std::string& root) {
    Result r{"Duplicates::find"};
    auto groups = Duplicates::find(
        root, true, 1, IgnoreList{}, [](const std::string&) {}, [] { return false; });
    r.ran = true;
    r.groups = groups.size();
    for (const auto& g : groups)
        r.files += g.files.size();
    return r;
}

Result plain(const std::string& root) {
    Result r{"plain reference (1 thread)"};
    std::map<off_t, std::vector<std::string>> bySize;
    for (auto& [path, size] : listTree(root))
        bySize[size].push_back(path);
    for (const auto& [size, paths] : bySize) {
        if (paths.size() < 2) continue;
        std::map<std::string, size_t> byHash;
        for (const auto& p : paths)
            if (auto h = Hashing::sha256(p)) ++byHash[*h];
        for (const auto& [h, n] : byHash)
            if (n >= 2) {
                ++r.groups;
                r.files += n;
            }
    }
    r.ran = true;
    return r;
}

bool installed(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Groups in the fdupes output form: paths one per line, a blank line after each group.
Result external(const std::string& name, const std::string& tool, const std::string& command) {
    Result r{name};
    if (!installed(tool)) return r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char line[8192];
    bool inGroup = false;
    while (std::fgets(line, sizeof line, p)) {
        bool blank = line[0] == '\n' || line[0] == '\0';
        if (blank) {
            inGroup = false;
        } else {
            if (!inGroup) ++r.groups;
            inGroup = true;
            ++r.files;
        }
    }
    r.ran = ::pclose(p) != -1;
    return r;
}

template <class F> Result best(F run, int runs) {
    Result bestResult;
    for (int i = 0; i < runs; ++i) {
        double t0 = now();
        Result r = run();
        r.seconds = now() - t0;
        if (i == 0 || r.seconds < bestResult.seconds) bestResult = r;
    }
    return bestResult;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [runs]   (make ROOT with gendup.py)\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("warming the page cache with %s...\n", root.c_str());
    warm(root);

    std::string q = "'" + root + "'";
    std::vector<Result> results;
    results.push_back(best([&] { return ours(root); }, runs));
    results.push_back(best([&] { return plain(root); }, runs));
    results.push_back(
        best([&] { return external("jdupes -r", "jdupes", "jdupes -r -q " + q + " 2>/dev/null"); }, runs));
    results.push_back(best(
        [&] {
            return external("rmlint -T df", "rmlint", "rmlint -T df -o fdupes:stdout " + q + " 2>/dev/null");
        },
        runs));
    results.push_back(
        best([&] { return external("fdupes -r", "fdupes", "fdupes -r -q " + q + " 2>/dev/null"); }, runs));

    const double base = results[0].seconds;
    std::printf("\n%-28s %8s %8s %10s %8s\n", "finder", "groups", "files", "best s", "ratio");
    for (const auto& r : results) {
        if (!r.ran) {
            std::printf("%-28s not installed\n", r.name.c_str());
            continue;
        }
        std::printf("%-28s %8zu %8zu %10.3f %7.2fx%s\n", r.name.c_str(), r.groups, r.files, r.seconds,
                    r.seconds / base,
                    (r.groups == results[0].groups && r.files == results[0].files) ? ""
                                                                                   : "  (different groups)");
    }
    std::printf("\nratio = that finder's time / Duplicates::find's time (above 1: ours is faster)\n");
    return 0;
}
