// The rule editor's live test. First a folder of 20,000 items and a "name contains"
// condition typed one key at a time: the time from each keystroke to the new figures on
// the main thread (goal: under 20 ms), beside a plain substring search over the same
// names. Then a folder of 500 archives, each beside a folder holding its contents, and
// an "unzipped copy next to it" condition: the longest gap between two ticks of a 1 ms
// main-thread timer while the figures are worked out (goal: under 50 ms), beside the
// time the answer took. Runs in a temporary home.
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"
#include "viewmodels/LiveTest.h"

#include "model/Profile.h"
#include "platform/Zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::app;

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double at(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

Profile setupOn(const QString& folder) {
    Profile p;
    p.name = "Bench";
    p.sourcePath = folder.toStdString();
    p.options.leaveRecentDays = 0;
    p.rules = {};
    return p;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir world;
    QDir(world.path()).mkpath("home");
    qputenv("HOME", (world.path() + "/home").toUtf8());

    SystemClock clock;
    PoolTaskRunner tasks;

    // ---- 20,000 items, one keystroke at a time
    const int kItems = 20000;
    const QString big = world.path() + "/home/Big";
    QDir().mkpath(big);
    const char* words[] = {"invoice", "photo", "report", "scan", "notes"};
    for (int i = 0; i < kItems; ++i)
        std::ofstream((big + QString("/%1 %2.pdf").arg(words[i % 5]).arg(i)).toStdString()) << "x";

    const Profile bigSetup = setupOn(big);
    Rule rule;
    rule.name = "Typed";
    rule.conditions = {Condition::starter(ConditionField::name)};
    rule.actions = {RuleAction{Uuid::random(), ActionKind::move, "Sorted"}};
    LiveTest test(tasks, clock);
    test.start(bigSetup);
    test.update(rule, bigSetup);
    waitUntil([&] { return !test.scanning(); });

    const std::string typed = "invoice 1234";
    std::vector<double> perKey;
    std::vector<std::string> names;
    for (int round = 0; round < 5; ++round) {
        for (std::size_t n = 0; n <= typed.size(); ++n) {
            rule.conditions[0].value = typed.substr(0, n);
            const auto start = Steady::now();
            test.update(rule, bigSetup);
            perKey.push_back(msSince(start));
        }
    }
    // The floor: a plain byte search of each name, no folding, nothing else.
    for (int i = 0; i < kItems; ++i)
        names.push_back(QString("%1 %2.pdf").arg(words[i % 5]).arg(i).toStdString());
    std::vector<double> floor;
    for (std::size_t n = 0; n <= typed.size(); ++n) {
        const std::string needle = typed.substr(0, n);
        const auto start = Steady::now();
        volatile int hits = 0;
        for (const std::string& name : names)
            if (!needle.empty() && name.find(needle) != std::string::npos) hits = hits + 1;
        floor.push_back(msSince(start));
    }
    std::printf(
        "live test, %d items, \"name contains\" per keystroke: median %.2f ms, p95 %.2f ms, max %.2f ms "
        "(goal < 20 ms); plain substring search: median %.2f ms\n",
        kItems, at(perKey, 0.5), at(perKey, 0.95), at(perKey, 1.0), at(floor, 0.5));

    // ---- 500 archives with their unzipped copies
    const int kArchives = 500;
    const QString archives = world.path() + "/home/Archives";
    const QString staging = world.path() + "/staging";
    for (int i = 0; i < kArchives; ++i) {
        const QString name = QString("Set %1").arg(i);
        QDir().mkpath(staging + "/" + name);
        std::ofstream((staging + "/" + name + "/a.txt").toStdString()) << "a";
        QDir().mkpath(archives + "/" + name);
        std::ofstream((archives + "/" + name + "/a.txt").toStdString()) << "a";
        Zip::create((staging + "/" + name).toStdString(), (archives + "/" + name + ".zip").toStdString(),
                    true);
    }
    const Profile archiveSetup = setupOn(archives);
    Rule unzipped;
    unzipped.name = "Unzipped";
    unzipped.conditions = {Condition::starter(ConditionField::unzippedCopy)};
    unzipped.actions = {RuleAction{Uuid::random(), ActionKind::trash, {}}};
    LiveTest archiveTest(tasks, clock);
    archiveTest.start(archiveSetup);
    waitUntil([&] { return !archiveTest.scanning(); });

    double longestGap = 0;
    auto last = Steady::now();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, msSince(last));
        last = Steady::now();
    });
    tick.start();
    const auto start = Steady::now();
    last = start;
    double updateCall = 0;
    {
        const auto callStart = Steady::now();
        archiveTest.update(unzipped, archiveSetup);
        updateCall = msSince(callStart);
    }
    waitUntil([&] { return !archiveTest.working() && archiveTest.figures().scanned > 0; });
    const double answer = msSince(start);
    tick.stop();
    longestGap = std::max({longestGap, msSince(last), updateCall});
    std::printf("live test, %d archives, \"unzipped copy next to it\": longest main-thread stall %.2f ms "
                "(goal < 50 ms) while the answer took %.1f ms; %d of %d matched\n",
                kArchives, longestGap, answer, archiveTest.figures().matches, archiveTest.figures().scanned);
    return 0;
}
