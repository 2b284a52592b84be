// History through its view models on a journal of 500 runs × 200 operations: from a
// keystroke in the search field to the shown results (p50, p95), against the store's
// search alone, idle, while real tidies and undos of a folder run, and while another
// thread journals runs back to back; then the detail of one 20,000-operation run, from
// its id to its shown list, against the store's read of the operations alone, with the
// memory it adds. Runs in a temporary home.
//
// The first searches on a journal not yet in the substring index fill it (20,000
// operations a search); that is timed once on its own, and the keystrokes are measured
// on the filled index. The store searches on a reading connection of its own, beside the
// one the journal is written through; a second store on the same file, whose search shares
// nothing with the writer, is the reference: a gap to it would be time spent waiting for
// the writer.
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
#include "viewmodels/HistoryScreen.h"
#include "viewmodels/RunDetailScreen.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/BuiltInRules.h"
#include "model/Plan.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace sorv;
using namespace sorv::app;

namespace {
using Steady = std::chrono::steady_clock;
double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

std::string journalRun(Store& store, const std::string& home, int run, int ops) {
    Plan plan;
    plan.profileName = "Downloads";
    plan.source = home + "/Downloads";
    const std::string id = Uuid::random().text();
    store.beginRun(id, plan, RunTrigger::manual);
    std::vector<NewOp> fresh;
    for (int i = 0; i < ops; ++i) {
        NewOp o;
        o.seq = i + 1;
        o.kind = OpKind::move;
        o.src = home + "/Downloads/file " + std::to_string(run) + "-" + std::to_string(i) + ".pdf";
        o.item = o.src;
        o.dst = home + "/Documents/PDFs/file " + std::to_string(run) + "-" + std::to_string(i) + ".pdf";
        fresh.push_back(o);
    }
    const auto ids = store.insertOps(id, fresh);
    std::vector<OpUpdate> done;
    for (auto opID : ids)
        done.push_back(opResult(opID, OpState::done));
    store.update(done);
    store.finishRun(id, RunStatus::done);
    return id;
}

template <class Done> void waitUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir world;
    QDir(world.path()).mkpath("home");
    qputenv("HOME", (world.path() + "/home").toUtf8());
    const std::string home = (world.path() + "/home").toStdString();

    BenchServices<PoolTaskRunner> bench;
    auto& [workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager, services] = bench;
    AppModel model(services, world.path() + "/home/data");
    Store& store = model.engine()->store();
    for (int r = 0; r < 500; ++r)
        journalRun(store, home, r, 200);

    HistoryScreen screen(model);
    waitUntil([&] { return screen.runs()->count() == 500; });

    // Keystrokes: each prefix of a few names, as typed.
    std::vector<QString> typed;
    for (const char* name : {"file 42-1", "file 499-19", "pdfs/file 7", "nothing like it"})
        for (int n = 1; n <= static_cast<int>(std::strlen(name)); ++n)
            typed.push_back(QString::fromLatin1(name, n));

    auto start = Steady::now();
    (void)store.search("file 1", 100);
    const double firstSearch = msSince(start);
    start = Steady::now();
    store.indexSearchKeys(std::int64_t(1) << 40);
    const double restIndexed = msSince(start);

    Store ownConnection((world.path() + "/home/data").toStdString());
    struct Figures {
        std::vector<double> screen, store, own;
        QString slowest;
        double slowestMs = -1;
    };
    const auto measure = [&](Figures& f) {
        for (const QString& text : typed) {
            auto start = Steady::now();
            (void)ownConnection.search(text.toStdString(), 100);
            f.own.push_back(msSince(start));
            start = Steady::now();
            (void)store.search(text.toStdString(), 100);
            f.store.push_back(msSince(start));
            start = Steady::now();
            screen.setQuery(text);
            waitUntil([&] { return screen.noMovesShown() || screen.found()->count() > 0; });
            f.screen.push_back(msSince(start));
            if (f.screen.back() > f.slowestMs) {
                f.slowestMs = f.screen.back();
                f.slowest = text;
            }
            screen.setQuery({});
        }
    };
    const auto whileWriting = [&](Figures& f, auto write) {
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            while (writing)
                write();
        });
        measure(f);
        writing = false;
        writer.join();
    };
    Figures idle, tidying, journaling;
    measure(idle);

    // Real tidies and undos of a folder of 2,000 files, one after the other, through the
    // engine the screen reads.
    const std::string busyFolder = home + "/Busy";
    QDir().mkpath(QString::fromStdString(busyFolder));
    for (int i = 0; i < 2000; ++i)
        std::ofstream(busyFolder + "/busy " + std::to_string(i) + ".pdf") << "x";
    Profile busy = BuiltInRules::recommendedProfile(busyFolder);
    busy.options.leaveRecentDays = 0;
    model.save(busy);
    int tidies = 0;
    whileWriting(tidying, [&] {
        Sorvane& engine = *model.engine();
        const RunOutcome done = engine.tidy(engine.preview(busy, RunTrigger::manual), RunTrigger::manual, {});
        (void)engine.undo(done.run.id, std::nullopt, true);
        ++tidies;
    });
    int journaled = 0;
    whileWriting(journaling, [&] { journalRun(store, home, 1000 + journaled++, 200); });

    std::printf("history search, keystroke to shown results (%zu keystrokes, 500 runs x 200 ops)\n",
                typed.size());
    std::printf("  first search on the journal not yet indexed  %.1f ms (indexes 20,000 operations); "
                "the other 80,000 in %.1f ms\n",
                firstSearch, restIndexed);
    const auto line = [&](const char* what, const Figures& f) {
        std::printf("  %-16s p50 %7.2f ms  p95 %7.2f ms  slowest \"%s\" %.1f ms   (store search alone p50 "
                    "%.2f, p95 %.2f; on its own connection p50 %.2f, p95 %.2f)\n",
                    what, percentile(f.screen, 0.5), percentile(f.screen, 0.95), qPrintable(f.slowest),
                    f.slowestMs, percentile(f.store, 0.5), percentile(f.store, 0.95), percentile(f.own, 0.5),
                    percentile(f.own, 0.95));
    };
    line("idle", idle);
    line("while tidying", tidying);
    line("while journaling", journaling);
    std::printf("  (%d tidies with their undos of 2,000 files; %d runs of 200 operations journaled back to "
                "back)\n",
                tidies, journaled);
    std::printf("  while journaling back to back, p95 %.2f ms beside %.2f ms idle\n",
                percentile(journaling.screen, 0.95), percentile(idle.screen, 0.95));
    std::printf("  goal: p95 under 50 ms; the search never runs on the main thread\n");

    const std::string big = journalRun(store, home, 9999, 20000);
    start = Steady::now();
    const size_t read = store.ops(big).size();
    const double opsAlone = msSince(start);
    const long before = peakKiB();
    start = Steady::now();
    {
        RunDetailScreen detail(model);
        detail.setRunId(QString::fromStdString(big));
        waitUntil([&] { return detail.loaded(); });
        const double shown = msSince(start);
        // Drawing reads the texts of the rows on screen only; one screenful of 40.
        start = Steady::now();
        for (int row = 0; row < 40; ++row)
            (void)detail.ops()->index(row).data(RunOpsModel::DescriptionRole);
        std::printf("run detail of %zu operations\n", read);
        std::printf("  id to shown list    %8.1f ms   (store read of the operations alone %.1f ms)\n", shown,
                    opsAlone);
        std::printf("  texts of one screenful (40 rows) %.2f ms\n", msSince(start));
        std::printf("  peak memory growth  %ld KiB\n", peakKiB() - before);
    }
    tasks.waitForDone(-1);
    return 0;
}
