// One keystroke in a folder setup's name through the setup page: the page's draft, the
// model's save (the store's write with full synchronous commits, in write-ahead mode) and
// the automation's refresh, against the store's write of the same setup alone. Then how
// many folder watchers were started while typing (none: the folder did not change) and
// after choosing another folder (one). Runs in a temporary home on this disk.
#include "AppBenchServices.h"
#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Automation.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/SystemClock.h"
#include "viewmodels/ProfilePage.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace sorv;
using namespace sorv::app;

namespace {
// Drives a real setup page and model over fake desktop services, timing each name change and then
// each direct store write. Both loops fill lists of milliseconds that are reduced to p50 and p95
// at the end. A single counter, raised by the watch factory, is read before and after each phase,
// so the differences tell which phase started watchers. The order matters: environment, services,
// model, factory, first save, automation, page.
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
// Takes its own copy, so the caller's list keeps its order. The index is clamped to the last
// element: with 300 values, 0.5 picks index 150, and 1.0 would pick 299 instead of 300. The list
// must not be empty.
double at(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}
struct NoWatch : Watch {};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir world;
    for (const char* sub : {"home/Downloads", "home/Other", "runtime", "config", "cache"})
        QDir(world.path()).mkpath(sub);
    // Set before the services and the model are built, so that whatever reads these variables
    // finds the temporary directories.
    qputenv("HOME", (world.path() + "/home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (world.path() + "/runtime").toUtf8());
    qputenv("XDG_CONFIG_HOME", (world.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (world.path() + "/cache").toUtf8());

    BenchServices<FakeTaskRunner> bench;
    // The names bind by position and must follow the member order of BenchServices.
    auto& [workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager, services] = bench;
    AppModel model(services, world.path() + "/data");

    int watchersStarted = 0;
    // Installed before the first save and the automation's start, so that the initial watcher is
    // counted too.
    model.automation().setWatchFactory([&](const std::string&, std::function<void()>) {
        ++watchersStarted;
        return std::make_unique<NoWatch>();
    });
    Profile setup = BuiltInRules::recommendedProfile((world.path() + "/home/Downloads").toStdString());
    setup.automation.watch = true;
    model.save(setup);
    model.startAutomation();
    const int watchersAtStart = watchersStarted;

    ProfilePage page(model, clock, fileManager);
    page.setProfileId(QString::fromStdString(setup.id.text()));

    const int kKeys = 300;
    std::vector<double> keystroke, storeOnly;
    QString name = QStringLiteral("Downloads ");
    for (int i = 0; i < kKeys; ++i) {
        // The name grows by one letter each time, so no call repeats the previous name.
        name.append(QChar(u'a' + i % 26));
        const auto start = std::chrono::steady_clock::now();
        page.setName(name);
        keystroke.push_back(msSince(start));
    }
    const int watchersWhileTyping = watchersStarted - watchersAtStart;

    Profile copy = *model.profile(setup.id);
    for (int i = 0; i < kKeys; ++i) {
        copy.name += char('a' + i % 26);
        const auto start = std::chrono::steady_clock::now();
        // This goes past the model, which learns of the last name only from the save after the
        // loop.
        model.engine()->store().save(copy);
        storeOnly.push_back(msSince(start));
    }
    model.save(copy);

    dialogs.folderAnswer = world.path() + "/home/Other";
    // Read after that save, so a watcher it started is not put down to the folder choice.
    const int beforeChoice = watchersStarted;
    page.chooseSource();
    const int watchersAfterChoice = watchersStarted - beforeChoice;

    std::printf("one autosave per keystroke, %d keystrokes (synchronous=FULL, WAL)\n", kKeys);
    std::printf("  through the setup page     p50 %7.2f ms   p95 %7.2f ms\n", at(keystroke, 0.5),
                at(keystroke, 0.95));
    std::printf("  store write alone          p50 %7.2f ms   p95 %7.2f ms   (reference)\n",
                at(storeOnly, 0.5), at(storeOnly, 0.95));
    std::printf("folder watchers started: %d while typing (reference 0), %d after choosing another folder "
                "(reference 1)\n",
                watchersWhileTyping, watchersAfterChoice);
    return 0;
}
