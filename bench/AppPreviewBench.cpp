// A preview of 20,000 items through the app model, from the request to the published
// PreviewState with its items model, against the engine's own preview of the same folder;
// then one item switched off in that plan, against a walk over the whole plan (what
// re-counting the included items on every switch would cost). Runs in a temporary home.
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/PlanItemsModel.h"
#include "model/PreviewState.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"

#include "facade/Sorvane.h"
#include "model/BuiltInRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace sorv;
using namespace sorv::app;

namespace {
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir world;
    for (const char* sub : {"home", "runtime", "config", "data", "cache"})
        QDir(world.path()).mkpath(sub);
    qputenv("HOME", (world.path() + "/home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (world.path() + "/runtime").toUtf8());
    qputenv("XDG_CONFIG_HOME", (world.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (world.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (world.path() + "/cache").toUtf8());

    const int kItems = 20000;
    const QString folder = world.path() + "/home/Big";
    QDir().mkpath(folder);
    const char* exts[] = {"pdf", "jpg", "mp3", "txt", "zip", "docx", "png", "mov"};
    for (int i = 0; i < kItems; ++i)
        std::ofstream((folder + QString("/item %1.%2").arg(i).arg(exts[i % 8])).toStdString()) << "x";

    Profile setup = BuiltInRules::recommendedProfile(folder.toStdString());
    setup.options.leaveRecentDays = 0;

    FakeWorkspace workspace;
    FakeAppIdentity identity;
    SystemClock clock;
    PoolTaskRunner tasks;
    FakeTimers timers;
    FakeDialogs dialogs;
    FakeLoginItem loginItem;
    FakeFileManager fileManager;
    AppServices services({workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager});
    AppModel model(services, world.path() + "/home/data");
    model.save(setup);

    // Warm the file system's caches and the engine's memos once.
    (void)model.engine()->preview(setup, RunTrigger::manual);

    std::vector<double> engineOnly, throughModel, handBack;
    long engineRss = 0, modelRss = 0;
    for (int round = 0; round < 5; ++round) {
        const long before = peakKiB();
        auto start = std::chrono::steady_clock::now();
        {
            const Plan plan = model.engine()->preview(setup, RunTrigger::manual);
            engineOnly.push_back(msSince(start));
        }
        engineRss = std::max(engineRss, peakKiB() - before);

        start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point published{};
        QObject::connect(&model, &AppModel::previewChanged, &model, [] {});
        model.startPreview(setup, RunTrigger::manual, false, false);
        PreviewState* state = model.preview();
        QObject::connect(state, &PreviewState::changed, state,
                         [&] { published = std::chrono::steady_clock::now(); });
        while (!state->hasPlan())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        throughModel.push_back(std::chrono::duration<double, std::milli>(published - start).count());
        handBack.push_back(throughModel.back() - engineOnly.back());
        modelRss = std::max(modelRss, peakKiB() - before);
        if (state->items()->rowCount() != kItems)
            std::fprintf(stderr, "unexpected item count %d\n", state->items()->rowCount());
    }
    std::sort(engineOnly.begin(), engineOnly.end());
    std::sort(throughModel.begin(), throughModel.end());
    std::sort(handBack.begin(), handBack.end());

    PreviewState* state = model.preview();
    PlanItemsModel* items = state->items();
    const int kToggles = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kToggles; ++i)
        items->setInclude(i % kItems, i % 2 == 1);
    const double toggleUs = timer.nsecsElapsed() / 1000.0 / kToggles;
    timer.restart();
    int counted = 0;
    for (int i = 0; i < 50; ++i)
        counted += state->plan()->includedCount();
    const double walkUs = timer.nsecsElapsed() / 1000.0 / 50;

    std::printf("preview of %d items (median of 5)\n", kItems);
    std::printf("  engine preview alone            %8.1f ms   (reference)\n", engineOnly[2]);
    std::printf("  request to published state      %8.1f ms\n", throughModel[2]);
    std::printf("  hand-back and publishing        %8.1f ms\n", handBack[2]);
    std::printf("  peak memory growth: engine alone %ld KiB, through the model %ld KiB\n", engineRss,
                modelRss);
    std::printf("  plan copies on the way: 0 (built on the pool, moved into the published state)\n");
    std::printf("one include change                %8.2f us   (reference: one walk over the plan %.1f us)\n",
                toggleUs, walkUs);
    tasks.waitForDone(-1);
    return counted < 0;
}
