// The duplicates screen's search of 10,000 files of which a fifth are copies, through its
// view model, against the core's finder alone on the same folder (taken in turns, three
// of each, medians, so neither profits alone from a warm cache); and how many progress
// texts reached the main thread, against the most that 10 a second allows for the time
// the search took. Runs in a temporary home.
#include "AppBenchServices.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"
#include "viewmodels/DuplicatesScreen.h"

#include "automation/Duplicates.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::app;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir world;
    QDir(world.path()).mkpath("home/Many");
    qputenv("HOME", (world.path() + "/home").toUtf8());
    const std::string folder = (world.path() + "/home/Many").toStdString();
    const int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i) {
        // Every fifth file repeats the content of the one before it.
        const int content = i % 5 == 4 ? i - 1 : i;
        std::ofstream(folder + "/file " + std::to_string(i) + ".bin")
            << std::string(2000 + content % 997, static_cast<char>('a' + content % 26)) << content;
    }

    BenchServices<PoolTaskRunner> bench;
    auto& [workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager, services] = bench;
    AppModel model(services, world.path() + "/home/data");

    using Steady = std::chrono::steady_clock;
    const auto seconds = [](Steady::time_point start) {
        return std::chrono::duration<double>(Steady::now() - start).count();
    };
    DuplicatesScreen screen(model);
    screen.setFolder(QString::fromStdString(folder));
    std::vector<double> alone, through;
    size_t sets = 0;
    int updates = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = Steady::now();
        sets = Duplicates::find(
                   folder, true, 1000, {}, [](const std::string&) {}, [] { return false; })
                   .size();
        alone.push_back(seconds(start));

        const int before = screen.statusUpdates();
        start = Steady::now();
        screen.scan();
        while (screen.scanning() || !screen.scanned())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        through.push_back(seconds(start));
        updates = std::max(updates, screen.statusUpdates() - before);
    }
    std::sort(alone.begin(), alone.end());
    std::sort(through.begin(), through.end());
    const double screenS = through[1];
    const double slowest = through.back();

    std::printf("duplicates of %d files, %zu sets\n", kFiles, sets);
    std::printf("  through the screen   %7.3f s   (core finder alone %.3f s)   medians of 3\n", screenS,
                alone[1]);
    std::printf("  progress texts on the main thread: %d at most in one search   (10 a second allow %d in "
                "the slowest, %.3f s)\n",
                updates, 1 + static_cast<int>(slowest * 10), slowest);
    std::printf("  sets shown: %d extra copies\n", screen.extras());
    tasks.waitForDone(-1);
    return 0;
}
