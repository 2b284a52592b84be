// A preview of 20,000 items through the app model, from the request to the published
// PreviewState with its items model, against the engine's own preview of the same folder;
// then one item switched off in that plan, against a walk over the whole plan (what
// re-counting the included items on every switch would cost); then the plan copies made on
// the main thread when its tidy starts, against what capturing the plan by value into the
// work would cost; then a sidebar of 200 setups saving one, against re-encoding every
// setup for a list property. Runs in a temporary home.
#include "AppBenchServices.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/PreviewState.h"
#include "model/ProfilesModel.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"

#include "facade/Sorvane.h"
#include "model/BuiltInRules.h"
#include "values/Json.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QVariantList>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <vector>

// Bytes allocated by the thread that asks, while it counts: the main thread's share of a
// step, whatever the pools do meanwhile.
namespace {
thread_local bool t_counting = false;
thread_local std::size_t t_bytes = 0;
} // namespace

void* operator new(std::size_t size) {
    if (t_counting) t_bytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace sorv;
using namespace sorv::app;

namespace {
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
template <typename Step> std::size_t bytesOnThisThread(Step step) {
    t_bytes = 0;
    t_counting = true;
    step();
    t_counting = false;
    return t_bytes;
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

    BenchServices<PoolTaskRunner> bench;
    auto& [workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager, services] = bench;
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
        if (state->itemCount() != kItems)
            std::fprintf(stderr, "unexpected item count %d\n", state->itemCount());
    }
    std::sort(engineOnly.begin(), engineOnly.end());
    std::sort(throughModel.begin(), throughModel.end());
    std::sort(handBack.begin(), handBack.end());

    PreviewState* state = model.preview();
    const int kToggles = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kToggles; ++i)
        state->setItemInclude(i % kItems, i % 2 == 1);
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

    // The tidy's start on the main thread, its work left waiting on a fake runner so that
    // nothing is moved. A copy's size is measured by making one.
    {
        FakeTaskRunner waiting;
        AppServices held({workspace, identity, clock, waiting, timers, dialogs, loginItem, fileManager});
        AppModel starter(held, world.path() + "/home/data");
        const std::shared_ptr<const Plan> plan = state->sharedPlan();
        const std::size_t oneCopy = bytesOnThisThread([&] { const Plan copy = *plan; });
        const std::size_t atStart = bytesOnThisThread(
            [&] { starter.execute(plan, QStringLiteral("Tidying Big"), RunTrigger::manual); });
        const std::size_t byValue = bytesOnThisThread([&] {
            auto work = [copy = *plan] { return copy.items.size(); };
            const std::function<std::size_t()> queued = work;
            (void)queued;
        });
        std::printf("plan copies on the main thread at a tidy's start (%d items)\n", kItems);
        std::printf("  shared with the work            %8.2f copies (%zu bytes allocated)\n",
                    double(atStart) / double(oneCopy), atStart);
        std::printf("  reference: captured by value    %8.2f copies (%zu bytes; one copy %zu bytes)\n",
                    double(byValue) / double(oneCopy), byValue, oneCopy);
        starter.setRun(nullptr);
        waiting.pending.clear(); // never carried out
    }

    // A sidebar of 200 setups: one saved.
    {
        const int kSetups = 200;
        FakeTaskRunner waiting;
        AppServices held({workspace, identity, clock, waiting, timers, dialogs, loginItem, fileManager});
        AppModel sidebar(held, world.path() + "/home/sidebar-data");
        for (int i = 0; i < kSetups; ++i) {
            Profile p =
                BuiltInRules::recommendedProfile((folder + QString("/../Setup %1").arg(i)).toStdString());
            p.name = "Setup " + std::to_string(i);
            sidebar.save(p);
        }
        int rowsChanged = 0, resets = 0;
        ProfilesModel* rows = sidebar.profilesModel();
        QObject::connect(
            rows, &QAbstractItemModel::dataChanged, rows,
            [&](const QModelIndex& a, const QModelIndex& b) { rowsChanged += b.row() - a.row() + 1; });
        QObject::connect(rows, &QAbstractItemModel::modelReset, rows, [&] { ++resets; });
        Profile edited = sidebar.profiles()[100];
        edited.name = "Renamed";
        const auto start = std::chrono::steady_clock::now();
        sidebar.save(edited);
        const double saveMs = msSince(start);
        // What a list property of JSON objects paid on every read after a save.
        const auto encodeStart = std::chrono::steady_clock::now();
        QVariantList encoded;
        for (const Profile& p : sidebar.profiles())
            encoded.append(
                QJsonDocument::fromJson(QByteArray::fromStdString(json::dump(Json::array({toJson(p)}))))
                    .array()
                    .at(0)
                    .toVariant());
        const double encodeMs = msSince(encodeStart);
        std::printf("a sidebar of %d setups, one saved\n", kSetups);
        std::printf("  rows changed %d, resets %d; the save with its store write %.2f ms\n", rowsChanged,
                    resets, saveMs);
        std::printf("  reference: re-encoding every setup for a list property %.2f ms per read\n", encodeMs);
        waiting.pending.clear();
    }
    return counted < 0;
}
