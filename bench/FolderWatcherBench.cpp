// The folder watcher under a large tree: 30,000 folders appearing (an extraction) and being
// removed (rm -rf), a burst of 50,000 files, and start/stop cycles. Each figure is printed
// beside the same work done without a watcher.
#include "automation/FolderWatcher.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

double ms(steady_clock::duration d) {
    return duration<double, std::milli>(d).count();
}

// Spreads the folders over parents of 100 each: number 12345 becomes d123/e45. For 30,000 folders
// that adds 300 parents, which create_directories makes on first use.
void makeTree(const std::string& top, int folders) {
    for (int i = 0; i < folders; ++i)
        fs::create_directories(top + "/d" + std::to_string(i / 100) + "/e" + std::to_string(i % 100));
}

// Each stream is a temporary, so its file is created, written and closed before the next one
// starts.
void writeFiles(const std::string& folder, int files) {
    for (int i = 0; i < files; ++i)
        std::ofstream(folder + "/f" + std::to_string(i)) << "x";
}

// Runs a watcher on one root and notes when its batches arrive. The main thread sleeps rather than
// running an event loop, so the callback comes from another thread and the shared values are
// atomic. The callback holds this object's address, so the object must stay in place while the
// watcher lives.
struct Watch {
    std::atomic<int> batches{0};
    // Steady clock ticks of the first batch since the last rearm; 0 means none has come yet.
    std::atomic<long long> firstAt{0};
    // Declared last, so it is destroyed before the counters its callback writes to.
    std::unique_ptr<sorv::FolderWatcher> watcher;
    explicit Watch(const std::string& root) {
        watcher = std::make_unique<sorv::FolderWatcher>(
            std::vector<std::string>{root}, 0.5, [this](const std::vector<std::string>&) {
                long long zero = 0;
                // Stores the time only while firstAt is still 0. With batches at ticks 700 and
                // 1200, it keeps 700.
                firstAt.compare_exchange_strong(zero, steady_clock::now().time_since_epoch().count());
                ++batches;
            });
        watcher->start();
    }
    // Waits for batches of the earlier work to arrive before clearing the mark; otherwise a late
    // one would pass for the first batch of the next step. The batch count is kept.
    void rearm() {
        std::this_thread::sleep_for(1500ms);
        firstAt = 0;
    }
    // Checks every 5 ms, up to 1000 times, so it gives up with -1 after about five seconds. The
    // result uses the time the callback recorded, so the polling adds nothing to it, and a batch
    // that came before this call still counts.
    double firstAfter(steady_clock::time_point t0) {
        for (int i = 0; i < 1000 && !firstAt; ++i)
            std::this_thread::sleep_for(5ms);
        return firstAt ? ms(steady_clock::time_point(steady_clock::duration(firstAt.load())) - t0) : -1;
    }
};

} // namespace

int main() {
    std::string base = fs::temp_directory_path() / "sorv-watcher-bench";
    // The path is the same on each run, so leftovers of an interrupted run are cleared first.
    fs::remove_all(base);
    std::string root = base + "/Downloads";
    fs::create_directories(root);
    constexpr int kFolders = 30000, kFiles = 50000;

    // Reference: the same work with no watcher.
    auto t0 = steady_clock::now();
    makeTree(root + "/plain", kFolders);
    double plainMake = ms(steady_clock::now() - t0);
    t0 = steady_clock::now();
    fs::remove_all(root + "/plain");
    double plainRemove = ms(steady_clock::now() - t0);

    // Started only after the reference figures are taken, so those run unwatched.
    Watch w(root);
    t0 = steady_clock::now();
    makeTree(root + "/tree", kFolders);
    double watchedMake = ms(steady_clock::now() - t0);
    w.rearm();
    t0 = steady_clock::now();
    fs::remove_all(root + "/tree");
    double watchedRemove = ms(steady_clock::now() - t0);
    double firstBatch = w.firstAfter(t0);
    auto t1 = steady_clock::now();
    // Timed straight after the first batch of the removal. It also leaves the root unwatched for
    // the plain burst below.
    w.watcher.reset();
    double destroy = ms(steady_clock::now() - t1);

    std::printf("%d folders made:    %8.1f ms watched, %8.1f ms without a watcher\n", kFolders, watchedMake,
                plainMake);
    std::printf("%d folders removed: %8.1f ms watched, %8.1f ms without a watcher\n", kFolders, watchedRemove,
                plainRemove);
    std::printf("  first batch after the removal began: %.1f ms (reference: the removal itself, %.1f ms)\n",
                firstBatch, watchedRemove);
    std::printf("  destructor right after:              %.1f ms\n", destroy);

    fs::create_directories(root + "/burst");
    t0 = steady_clock::now();
    writeFiles(root + "/burst", kFiles);
    double plainBurst = ms(steady_clock::now() - t0);
    // The folder is emptied and made again, so both bursts create new files in an empty folder.
    fs::remove_all(root + "/burst");
    fs::create_directories(root + "/burst");
    Watch b(root);
    t0 = steady_clock::now();
    writeFiles(root + "/burst", kFiles);
    double watchedBurst = ms(steady_clock::now() - t0);
    // Gives the last batches time to arrive before the count is read.
    std::this_thread::sleep_for(1500ms);
    std::printf("%d files written:   %8.1f ms watched, %8.1f ms without a watcher; %d batches\n", kFiles,
                watchedBurst, plainBurst, b.batches.load());
    b.watcher.reset();

    constexpr int kCycles = 1000;
    // One watcher is started and stopped over and over, so construction and destruction stay out
    // of the figure.
    sorv::FolderWatcher cycling({root}, 0.5, [](const std::vector<std::string>&) {});
    t0 = steady_clock::now();
    for (int i = 0; i < kCycles; ++i) {
        cycling.start();
        cycling.stop();
    }
    std::printf("%d start/stop cycles: %.1f ms (%.3f ms each)\n", kCycles, ms(steady_clock::now() - t0),
                ms(steady_clock::now() - t0) / kCycles);
    fs::remove_all(base);
}
