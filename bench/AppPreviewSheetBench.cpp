// The preview sheet on a plan of 20,000 items in one group, drawn offscreen: from the plan
// to the sheet's first frame, one item switched, the whole group switched off and on,
// and the memory the sheet takes; then a real tidy of 20,000 files through the app model,
// counting the progress updates that reach the main thread. Each figure is printed beside
// its goal.
#include "AppBenchServices.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/PreviewState.h"
#include "model/RunState.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"
#include "theme/BrandImages.h"
#include "theme/Symbols.h"

#include "facade/Sorvane.h"
#include "model/BuiltInRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

using namespace sorv;
using namespace sorv::app;

namespace {
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
constexpr int kItems = 20000;

std::shared_ptr<Plan> bigPlan() {
    auto plan = std::make_shared<Plan>();
    plan->profileName = "Big";
    plan->root = "/bench/Big";
    plan->items.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        PlanItem p;
        p.item.name = "item " + std::to_string(i) + ".pdf";
        p.item.url = plan->root + "/" + p.item.name;
        p.item.kind = FileKind::pdf;
        p.group = "Documents";
        p.moveTo = plan->root + "/Documents/" + p.item.name;
        plan->items.push_back(std::move(p));
    }
    return plan;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir world;
    for (const char* sub : {"home", "runtime", "config", "data", "cache"})
        QDir(world.path()).mkpath(sub);
    qputenv("HOME", (world.path() + "/home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (world.path() + "/runtime").toUtf8());
    qputenv("XDG_CONFIG_HOME", (world.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (world.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (world.path() + "/cache").toUtf8());
    QGuiApplication app(argc, argv);

    BenchServices<PoolTaskRunner> bench;
    auto& [workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager, services] = bench;
    AppModel::makeShared(services);
    AppModel& model = AppModel::shared();

    // ---- The sheet on a plan of 20,000 items.
    Profile setup = BuiltInRules::recommendedProfile("/bench/Big");
    setup.name = "Big";
    const long beforeSheet = peakKiB();
    PreviewState state(setup, RunTrigger::manual, false, false);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.engine()->addImageProvider(QStringLiteral("brand"), new brand::ImageProvider);
    view.engine()->addImageProvider(QStringLiteral("symbol"), new symbols::ImageProvider);
    view.setInitialProperties({{QStringLiteral("preview"), QVariant::fromValue(&state)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Sorvane/qml/preview/PreviewSheet.qml")));
    view.resize(820, 600);
    view.show();
    bool framed = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { framed = true; });
    while (!framed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);

    auto plan = bigPlan();
    framed = false;
    QElapsedTimer timer;
    timer.start();
    state.setPlan(std::move(plan));
    while (!framed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double firstFrameMs = timer.nsecsElapsed() / 1e6;
    const long sheetKiB = peakKiB() - beforeSheet;

    const int kToggles = 200;
    timer.restart();
    for (int i = 0; i < kToggles; ++i)
        state.setItemInclude(i, i % 2 == 1);
    QCoreApplication::processEvents();
    const double toggleMs = timer.nsecsElapsed() / 1e6 / kToggles;

    timer.restart();
    state.setGroupInclude(0, false);
    QCoreApplication::processEvents();
    const double groupOffMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    state.setGroupInclude(0, true);
    QCoreApplication::processEvents();
    const double groupOnMs = timer.nsecsElapsed() / 1e6;

    std::printf("preview sheet, one group of %d items (offscreen, software)\n", kItems);
    std::printf("  plan to first frame         %8.1f ms   (goal under 300 ms)\n", firstFrameMs);
    std::printf("  one include switch          %8.3f ms   (goal under 16 ms)\n", toggleMs);
    std::printf("  whole group off / on        %8.1f / %.1f ms   (goal under 100 ms)\n", groupOffMs,
                groupOnMs);
    std::printf("  peak memory growth with the sheet  %ld KiB\n", sheetKiB);

    // ---- A real tidy of 20,000 files: updates reaching the main thread.
    const QString folder = world.path() + "/home/Tidy";
    QDir().mkpath(folder);
    for (int i = 0; i < kItems; ++i)
        std::ofstream((folder + QStringLiteral("/item %1.pdf").arg(i)).toStdString()) << "x";
    Profile tidy = BuiltInRules::recommendedProfile(folder.toStdString());
    tidy.options.leaveRecentDays = 0;
    model.save(tidy);
    auto real = std::make_shared<const Plan>(model.engine()->preview(tidy, RunTrigger::manual));
    int updates = 0;
    timer.restart();
    model.execute(real, QStringLiteral("Tidying “Tidy”"), RunTrigger::manual);
    RunState* run = model.run();
    QObject::connect(run, &RunState::progressChanged, run, [&] { ++updates; });
    while (run->inProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("tidy of %d files through the app model: %.1f s\n", kItems, seconds);
    std::printf(
        "  progress updates on the main thread  %d, %.1f a second   (goal about 12 a second at most)\n",
        updates, updates / seconds);
    tasks.waitForDone(-1);
    return 0;
}
