// The duplicates screen's search of 10,000 files of which a fifth are copies, through its
// view model, against the core's finder alone on the same folder; and how many progress
// texts a second reached the main thread (10 at most). Runs in a temporary home.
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
    auto start = Steady::now();
    const auto alone = Duplicates::find(
        folder, true, 1000, {}, [](const std::string&) {}, [] { return false; });
    const double aloneS = std::chrono::duration<double>(Steady::now() - start).count();

    DuplicatesScreen screen(model);
    screen.setFolder(QString::fromStdString(folder));
    start = Steady::now();
    screen.scan();
    while (screen.scanning() || !screen.scanned())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double screenS = std::chrono::duration<double>(Steady::now() - start).count();

    std::printf("duplicates of %d files, %zu sets\n", kFiles, alone.size());
    std::printf("  through the screen   %7.3f s   (core finder alone %.3f s)\n", screenS, aloneS);
    std::printf("  progress texts on the main thread: %d in %.3f s = %.1f a second (10 at most)\n",
                screen.statusUpdates(), screenS, screen.statusUpdates() / std::max(screenS, 1e-9));
    std::printf("  sets shown: %d extra copies\n", screen.extras());
    tasks.waitForDone(-1);
    return 0;
}
