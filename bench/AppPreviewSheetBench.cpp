// The preview sheet on a plan of 20,000 items in one group, drawn offscreen: from the plan
// to the first frame that shows its rows, from one item switched to the frame that shows
// it (and the model's part of that), the whole group switched off and on to its frame,
// and the memory the plan and the sheet take; then a real tidy of 20,000 files through
// the app model, counting the progress updates that reach the main thread. Each figure is
// printed beside its goal.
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

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

// A QML plugin linked in statically registers its types only through this import, and
// PreviewSheet.qml is loaded from the Sorvane module below.
Q_IMPORT_QML_PLUGIN(SorvanePlugin)

using namespace sorv;
using namespace sorv::app;

namespace {
constexpr int kItems = 20000;

// Builds the plan in memory. The bench creates no /bench/Big on disk, so the paths serve only as
// text. Every item carries the group "Documents", which makes it one group of 20,000 rows. Item 7,
// for example, goes from "/bench/Big/item 7.pdf" to "/bench/Big/Documents/item 7.pdf".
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
    // Qt reads both variables when the application and its first window start, so they are set
    // before QGuiApplication is built. A value already in the environment wins, which lets the
    // same bench run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // Home and the XDG folders are pointed into a temporary folder before anything can look them
    // up, so settings, journal and cache stay out of the user's own. It is declared first and
    // therefore removed last, after the objects below that may use it.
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
    // These names bind to the members of BenchServices by position, so their order must follow the
    // order of its members.
    auto& [workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager, services] = bench;
    // The shared model has to be made from the services before shared() is asked for it.
    AppModel::makeShared(services);
    AppModel& model = AppModel::shared();

    // ---- The sheet on a plan of 20,000 items.
    Profile setup = BuiltInRules::recommendedProfile("/bench/Big");
    setup.name = "Big";
    // Read before the sheet's state, view and engine exist, so the growth printed later covers
    // them as well as the plan.
    const long beforeSheet = peakKiB();
    // Declared before the view, so it is destroyed after it. The QML scene holds a plain pointer
    // to this object and must not outlive it.
    PreviewState state(setup, RunTrigger::manual, false, false);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of both providers. They are registered before the source is set,
    // because the sheet may ask for images as soon as it loads.
    view.engine()->addImageProvider(QStringLiteral("brand"), new brand::ImageProvider);
    view.engine()->addImageProvider(QStringLiteral("symbol"), new symbols::ImageProvider);
    // Initial properties are applied while the root object is being created, so this must come
    // before setSource.
    view.setInitialProperties({{QStringLiteral("preview"), QVariant::fromValue(&state)}});
    view.setSource(QUrl(QStringLiteral("qrc:/Sorvane/qml/preview/PreviewSheet.qml")));
    view.resize(820, 600);
    view.show();
    int frames = 0;
    // Counts frames once they are presented; untilFrame compares this count before and after a
    // change.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; });
    // Milliseconds from `start` to the next frame drawn once `ready` holds; -1 when none
    // comes within a second.
    const auto untilFrame = [&](const QElapsedTimer& start, auto ready) {
        // Taken on entry, so frames shown before the call do not count. The caller starts the
        // clock before making its change, and the result therefore includes the change itself.
        const int before = frames;
        while (start.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
            if (frames > before && ready()) return start.nsecsElapsed() / 1e6;
        }
        return -1.0;
    };
    const auto always = [] { return true; };
    QElapsedTimer timer;
    // The empty sheet is drawn once before any measurement, which keeps the cost of loading the
    // QML and opening the window out of the figures.
    timer.start();
    (void)untilFrame(timer, always);
    QQuickItem* list = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("previewList"));
    // A frame of the still empty list must not end the wait for the plan, so this asks for at
    // least one row. If the list was not found it stays false and the figure becomes -1.
    const auto listShowsRows = [&] { return list && list->property("count").toInt() > 0; };

    // Built before the clock restarts, so making the items is not counted.
    auto plan = bigPlan();
    timer.restart();
    state.setPlan(std::move(plan));
    const double firstFrameMs = untilFrame(timer, listShowsRows);
    const long sheetKiB = peakKiB() - beforeSheet;

    // Switches of the rows on screen, each waited for until drawn.
    const int kToggles = 40;
    std::vector<double> toFrame, modelPart;
    for (int i = 0; i < kToggles; ++i) {
        timer.restart();
        // Works through the first ten rows, all off and then all on. Steps 0 to 9 switch items 0
        // to 9 off, steps 10 to 19 switch them on again, and 40 steps do this twice. Each step
        // thus changes a value, and all rows end switched on for the group test.
        state.setItemInclude(i % 10, i % 20 >= 10);
        // Read before any event is processed, so it holds only the time spent inside
        // setItemInclude. The clock keeps running, and the frame figure below includes this part.
        modelPart.push_back(timer.nsecsElapsed() / 1e6);
        toFrame.push_back(untilFrame(timer, always));
    }
    // Sorted so that the middle element gives the median and the last one the slowest. With 40
    // values, index 20 is the upper of the two middle ones.
    std::sort(toFrame.begin(), toFrame.end());
    std::sort(modelPart.begin(), modelPart.end());

    timer.restart();
    // Index 0 is the plan's only group, so one call changes all 20,000 items.
    state.setGroupInclude(0, false);
    const double groupOffMs = untilFrame(timer, always);
    timer.restart();
    state.setGroupInclude(0, true);
    const double groupOnMs = untilFrame(timer, always);

    std::printf("preview sheet, one group of %d items (offscreen, software)\n", kItems);
    std::printf("  plan to the first frame with its rows  %8.1f ms   (goal under 300 ms)\n", firstFrameMs);
    std::printf(
        "  one include switch to its frame        %8.2f ms median, %.2f ms slowest of %d   (goal under "
        "16 ms; the model's part %.3f ms median)\n",
        toFrame[toFrame.size() / 2], toFrame.back(), kToggles, modelPart[modelPart.size() / 2]);
    std::printf("  whole group off / on to its frame      %8.1f / %.1f ms   (goal under 100 ms)\n",
                groupOffMs, groupOnMs);
    std::printf("  peak memory growth with the plan and the sheet  %ld KiB\n", sheetKiB);
    std::printf("  (-1 ms: no frame came within a second)\n");

    // ---- A real tidy of 20,000 files: updates reaching the main thread.
    const QString folder = world.path() + "/home/Tidy";
    QDir().mkpath(folder);
    for (int i = 0; i < kItems; ++i)
        std::ofstream((folder + QStringLiteral("/item %1.pdf").arg(i)).toStdString()) << "x";
    Profile tidy = BuiltInRules::recommendedProfile(folder.toStdString());
    // The files were written moments ago, so the allowance for recent files is set to zero to let
    // the plan include them.
    tidy.options.leaveRecentDays = 0;
    model.save(tidy);
    // Planning finishes before the clock restarts; the time printed is that of carrying out the
    // plan.
    auto real = std::make_shared<const Plan>(model.engine()->preview(tidy, RunTrigger::manual));
    int updates = 0;
    timer.restart();
    model.execute(real, QStringLiteral("Tidying “Tidy”"), RunTrigger::manual);
    RunState* run = model.run();
    // Connected before the loop below runs any events, so updates queued for this thread since
    // execute are still counted.
    QObject::connect(run, &RunState::progressChanged, run, [&] { ++updates; });
    // Progress reaches this thread through its event loop, so events are processed until the run
    // ends. There is no time limit here.
    while (run->inProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("tidy of %d files (%zu planned) through the app model: %.1f s\n", kItems, real->items.size(),
                seconds);
    std::printf(
        "  progress updates on the main thread  %d, %.1f a second   (goal about 12 a second at most)\n",
        updates, updates / seconds);
    // Lets work still on the pool finish before returning destroys the services and the temporary
    // folder.
    tasks.waitForDone(-1);
    return 0;
}
