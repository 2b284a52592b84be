// How long the learner's look at a source folder takes, and how much of it is the search for
// items that left it.
//
// Builds a home folder of 100,000 files under a temporary folder (HOME points there), with
// 5,000 of them in ~/Downloads, then for 0, 10 and 100 items filed by hand into folders deep
// in the home tree times:
//   - one `observe` pass (the seen list of 5,000 entries read, the moved items looked for,
//     counters written, the folder remembered again);
//   - the path lookup alone (`PathFinder::locate` for the same items);
//   - for reference, a plain recursive walk of the whole home tree with nftw.
//
// Usage: LearnerObserveBench [folder to build in]   (default: $TMPDIR or /tmp)

#include "journal/Learner.h"
#include "journal/Store.h"
#include "model/Profile.h"
#include "platform/PathFinder.h"
#include "values/PathText.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace sorv;

namespace {

constexpr int kHomeFiles = 100000;
constexpr int kSourceFiles = 5000;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class F> double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - start);
}

void mkdirs(const std::string& p) {
    for (size_t i = 1; i <= p.size(); ++i)
        if (i == p.size() || p[i] == '/') ::mkdir(p.substr(0, i).c_str(), 0755);
}

void touch(const std::string& p) {
    std::ofstream(p).put('x');
}

long walked = 0;
int countEntry(const char*, const struct stat*, int, struct FTW*) {
    ++walked;
    return 0;
}

int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return ::remove(p);
}

} // namespace

int main(int argc, char** argv) {
    const char* tmpEnv = std::getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : (tmpEnv && *tmpEnv ? tmpEnv : "/tmp");
    std::string root = base + "/learner-bench-XXXXXX";
    if (!mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    root = path::resolvingSymlinks(root);
    const std::string home = root + "/home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    std::printf("building a home tree of %d files in %s ...\n", kHomeFiles, home.c_str());
    // 95,000 files in 500 folders three levels below ~/Documents, 5,000 in ~/Downloads.
    const int others = kHomeFiles - kSourceFiles;
    for (int i = 0; i < others; ++i) {
        const std::string dir = home + "/Documents/Area " + std::to_string(i % 20) + "/Project " +
                                std::to_string(i % 500) + "/Part " + std::to_string(i % 5);
        if (i < 2500) mkdirs(dir);
        touch(dir + "/file " + std::to_string(i) + ".txt");
    }
    mkdirs(home + "/Downloads");
    for (int i = 0; i < kSourceFiles; ++i)
        touch(home + "/Downloads/Download " + std::to_string(i) + ".pdf");

    Store store(root + "/data");
    Learner learner(store);
    Profile profile;
    profile.name = "Downloads";
    profile.sourcePath = "~/Downloads";
    DateTime now = DateTime::now();

    walked = 0;
    const double walkTime = timed([&] { nftw(home.c_str(), countEntry, 64, FTW_PHYS); });
    std::printf("reference: nftw over the home tree: %.3f s (%ld entries)\n\n", walkTime, walked);
    std::printf("%8s  %12s  %12s  %8s  %10s\n", "moved", "observe (s)", "lookup (s)", "found", "entries");

    std::mt19937 random(42);
    int next = 0;
    for (int moved : {0, 10, 100}) {
        learner.reset();
        now = now.adding(60);
        learner.observe(profile, now); // remember the folder

        std::vector<FileKey> keys;
        for (int k = 0; k < moved; ++k, ++next) {
            const std::string name = "Download " + std::to_string(next) + ".pdf";
            const std::string from = home + "/Downloads/" + name;
            const unsigned p = random() % 500;
            const std::string to = home + "/Documents/Area " + std::to_string(p % 20) + "/Project " +
                                   std::to_string(p) + "/Part " + std::to_string(p % 5) + "/" + name;
            if (auto key = PathFinder::keyOf(from)) keys.push_back(*key);
            if (std::rename(from.c_str(), to.c_str()) != 0) std::perror(to.c_str());
        }

        // The lookup alone first (cold for these items), then the whole pass.
        const std::string source = path::resolvingSymlinks(home + "/Downloads");
        PathFinder::Result found;
        const double lookup = timed([&] { found = PathFinder::locate(keys, {source, source, home}); });
        now = now.adding(60);
        const double pass = timed([&] { learner.observe(profile, now); });
        std::printf("%8d  %12.3f  %12.3f  %8zu  %10zu%s\n", moved, pass, lookup, found.found.size(),
                    found.entriesLooked, found.cutShort ? "  (cut short by a limit)" : "");
        // Put the items back so every round starts from 5,000 entries.
        for (const auto& [key, p] : found.found)
            std::rename(p.c_str(), (home + "/Downloads/" + path::lastComponent(p)).c_str());
    }

    nftw(root.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    return 0;
}
