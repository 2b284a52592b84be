// A tidy of many small files on one disk, and its undo, against the least work that does
// the same to the files.
//
//   TidyBench [FOLDER] [FILES]   (default: a new folder under $TMPDIR or /tmp, 10,000 files)
//
// FOLDER must be on a local disk; the fixtures and the data folder both live in it, so the
// journal (write-ahead log, full synchronous writes) syncs to the same disk the files are on.
//
// Tidy: Executor::run with a plan that moves every file into one of ten new folders by
// extension, journal first, results in batches, reconciled and finished. Its floor lists
// the source folder, lstats every file, creates the ten folders and renameat2s every file
// into place with RENAME_NOREPLACE; no journal, no checks.
// Undo: Undoer::undo of that run (newest first, each item followed through the journal,
// put back, created folders removed). Its floor lists the ten folders, lstats and
// renameat2s every file back, and removes the folders.
//
// Each is run five times on the same files (every round ends with them back in place);
// the best time of each is printed with the ratio to its floor. The plan is built before
// the clock starts, as the preview builds it before the user approves it.
//
// fsync counts: the program defines fsync and fdatasync itself, counts each call and
// passes it on to the C library's, so every call the store's SQLite and the engine make
// through the C library is counted (not syncs made by raw system calls, and not the
// kernel's own write-back). The counts are per single tidy or undo; running the program
// under `strace -f -c -e trace=fsync,fdatasync` gives the same totals.

#include "engine/Executor.h"
#include "engine/Undoer.h"
#include "journal/Store.h"
#include "model/FileItem.h"
#include "model/Plan.h"
#include "values/PathText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<long> g_fsyncs{0};
std::atomic<long> g_fdatasyncs{0};

} // namespace

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    ++g_fsyncs;
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    ++g_fdatasyncs;
    return real(fd);
}

namespace {

using namespace sorv;
using Clock = std::chrono::steady_clock;

const char* const kExtensions[] = {"pdf", "jpg", "png", "txt", "zip", "mp3", "docx", "csv", "mov", "epub"};
const char* const kFolders[] = {"Documents", "Pictures", "Screenshots", "Notes",  "Archives",
                                "Music",     "Letters",  "Tables",      "Movies", "Books"};
constexpr int kKinds = 10;
constexpr int kRounds = 5;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

int kindOf(const std::string& name) {
    const std::string ext = path::pathExtension(name);
    for (int k = 0; k < kKinds; ++k)
        if (ext == kExtensions[k]) return k;
    return 0;
}

std::string folderFor(const std::string& source, int kind) {
    return source + "/Sorted/" + kFolders[kind];
}

// The least a tidy must do: find the files, look at each, make the folders, rename.
void floorTidy(const std::string& source) {
    const auto list = names(source);
    mkdir((source + "/Sorted").c_str(), 0777);
    for (int k = 0; k < kKinds; ++k)
        mkdir(folderFor(source, k).c_str(), 0777);
    for (const auto& n : list) {
        const std::string from = source + "/" + n;
        struct stat st {};
        if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string to = folderFor(source, kindOf(n)) + "/" + n;
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            std::perror(to.c_str());
    }
}

// The least an undo must do: find the files, look at each, rename them back, drop the folders.
void floorUndo(const std::string& source) {
    for (int k = 0; k < kKinds; ++k) {
        const std::string folder = folderFor(source, k);
        for (const auto& n : names(folder)) {
            const std::string from = folder + "/" + n;
            struct stat st {};
            if (lstat(from.c_str(), &st) != 0) continue;
            const std::string to = source + "/" + n;
            if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
                std::perror(to.c_str());
        }
        rmdir(folder.c_str());
    }
    rmdir((source + "/Sorted").c_str());
}

Plan makePlan(const std::string& source) {
    Plan plan;
    plan.profileName = "Bench";
    plan.source = source;
    plan.root = source;
    for (const auto& n : names(source)) {
        const std::string p = source + "/" + n;
        auto item = FileItem::read(p, false);
        if (!item || item->isDirectory) continue;
        PlanItem pi;
        pi.item = *item;
        pi.ruleName = kFolders[kindOf(n)];
        pi.moveTo = folderFor(source, kindOf(n)) + "/" + n;
        plan.items.push_back(std::move(pi));
    }
    return plan;
}

int countFiles(const std::string& dir) {
    int n = 0;
    for (const auto& name : names(dir)) {
        struct stat st {};
        if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++n;
    }
    return n;
}

int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return remove(p);
}

struct Sample {
    double seconds = 1e9;
    double user = 0, system = 0; // processor time of the best round
    long fsyncs = 0;
    long fdatasyncs = 0;
};

double cpuSeconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

template <class F> void measure(Sample& sample, F&& work) {
    const long f0 = g_fsyncs, d0 = g_fdatasyncs;
    rusage r0{}, r1{};
    getrusage(RUSAGE_SELF, &r0);
    const auto start = Clock::now();
    work();
    const double s = secondsSince(start);
    getrusage(RUSAGE_SELF, &r1);
    sample.fsyncs = g_fsyncs - f0;
    sample.fdatasyncs = g_fdatasyncs - d0;
    if (s >= sample.seconds) return;
    sample.seconds = s;
    sample.user = cpuSeconds(r1.ru_utime) - cpuSeconds(r0.ru_utime);
    sample.system = cpuSeconds(r1.ru_stime) - cpuSeconds(r0.ru_stime);
}

void print(const char* what, const Sample& engine, const Sample& floor) {
    std::printf(
        "%s: engine %.3f s (user %.3f, system %.3f), floor %.3f s (user %.3f, system %.3f), ratio %.2fx\n",
        what, engine.seconds, engine.user, engine.system, floor.seconds, floor.user, floor.system,
        engine.seconds / floor.seconds);
    std::printf("%s: fsync %ld, fdatasync %ld (floor %ld, %ld)\n", what, engine.fsyncs, engine.fdatasyncs,
                floor.fsyncs, floor.fdatasyncs);
}

} // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
    std::string scratch = base + "/TidyBench-XXXXXX";
    if (!mkdtemp(scratch.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // Nothing of the user's is read or written: home, data and trash all point inside.
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch + "/share").c_str(), 1);
    const std::string data = scratch + "/data";
    const std::string source = scratch + "/Downloads";
    mkdir(source.c_str(), 0777);

    std::string body(200, 'x');
    for (int i = 0; i < files; ++i) {
        const std::string p = source + "/file " + std::to_string(i) + "." + kExtensions[i % kKinds];
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
            std::perror(p.c_str());
            return 1;
        }
        close(fd);
    }
    sync();

    Store store(data);
    Executor executor(store);
    Undoer undoer(store);
    Sample tidy, tidyFloor, undo, undoFloor;
    bool ok = true;
    for (int round = 0; round < kRounds && ok; ++round) {
        measure(tidyFloor, [&] { floorTidy(source); });
        measure(undoFloor, [&] { floorUndo(source); });

        const Plan plan = makePlan(source);
        RunOutcome outcome;
        measure(tidy, [&] { outcome = executor.run(plan, RunTrigger::manual); });
        if (!outcome.errors.empty() || countFiles(source) != 0) {
            std::fprintf(stderr, "tidy left %d files behind, %zu errors\n", countFiles(source),
                         outcome.errors.size());
            ok = false;
        }
        UndoOutcome undone;
        measure(undo, [&] { undone = undoer.undo(outcome.run.id, std::nullopt, false); });
        if (!undone.problems.empty() || undone.error || countFiles(source) != files) {
            std::fprintf(stderr, "undo: %s (%d files back)\n", undone.summary().c_str(), countFiles(source));
            ok = false;
        }
    }

    std::printf("%d files of %zu bytes on %s, best of %d rounds\n", files, body.size(), base.c_str(),
                kRounds);
    print("tidy", tidy, tidyFloor);
    print("undo", undo, undoFloor);
    nftw(scratch.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    return ok ? 0 : 1;
}
