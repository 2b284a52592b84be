// Preview cost of a flat folder: scan and plan with the built-in rules, against the floor
// of reading the same facts on one thread (list the folder, lstat and read the three
// extended attributes of every entry).
//
// Usage: ScanPlanBench [COUNT...]   (default 10000 100000)
// Builds each folder under $TMPDIR (or /tmp), runs each measurement three times and prints
// the best time, the ratio to the floor and the peak resident memory of the process so far
// (for the larger folder that is the preview's peak), then the scan and the build apart.

#include "engine/Planner.h"
#include "engine/Scanner.h"
#include "model/BuiltInRules.h"
#include "model/IgnoreList.h"
#include "model/Profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace sorv;

namespace {

const char* const kExtensions[] = {"jpg", "png", "pdf", "docx", "zip", "mp3", "mov", "txt", "dmg", "xyz"};

std::string makeFolder(int count) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/scanplan-bench-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    for (int i = 0; i < count; ++i) {
        const std::string p = templ + "/file " + std::to_string(i) + "." + kExtensions[i % 10];
        const int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0) {
            std::perror("open");
            std::exit(1);
        }
        close(fd);
    }
    return templ;
}

void removeFolder(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") unlink((dir + "/" + n).c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// The floor: what any reader of these facts must do, on one thread.
size_t floorPass(const std::string& dir) {
    size_t seen = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    char buf[4096];
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        const std::string p = dir + "/" + n;
        struct stat st {};
        if (lstat(p.c_str(), &st) == 0) ++seen;
        for (const char* attr : {"user.xdg.tags", "user.xdg.origin.url", "user.sorvane.added"})
            (void)lgetxattr(p.c_str(), attr, buf, sizeof buf);
    }
    closedir(d);
    return seen;
}

template <class F> double bestOf3(F&& f) {
    double best = 1e100;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

long peakMegabytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {10000, 100000};

    for (int count : counts) {
        const std::string dir = makeFolder(count);
        Profile profile;
        profile.name = "Bench";
        profile.sourcePath = dir;
        profile.rules = BuiltInRules::all();
        profile.options.layout = FolderLayout::byKindYear;

        size_t floorSeen = 0;
        const double floor = bestOf3([&] { floorSeen = floorPass(dir); });
        size_t planned = 0;
        const double preview = bestOf3([&] {
            const Plan plan =
                Planner::plan(profile, IgnoreList({}), {}, {}, RunTrigger::manual, DateTime::now());
            planned = plan.items.size();
        });
        const long previewPeak = peakMegabytes();
        std::printf("%7d files: floor (list + lstat + xattrs, 1 thread) %.3f s; scan + plan %.3f s; "
                    "ratio %.2f; %zu planned of %zu; peak memory %ld MB\n",
                    count, floor, preview, preview / floor, planned, floorSeen, previewPeak);

        ScanResult scanned;
        const double scanOnly = bestOf3([&] { scanned = Scanner::scan(profile, IgnoreList({})); });
        const double buildOnly = bestOf3([&] {
            (void)Planner::build(profile, scanned.items, {}, {}, RunTrigger::manual, DateTime::now());
        });
        std::printf("%7d files: of which scan %.3f s, build %.3f s\n", count, scanOnly, buildOnly);
        removeFolder(dir);
    }
    return 0;
}
