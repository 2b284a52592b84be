#pragma once
// The services an app benchmark builds its model on: fakes for everything the desktop
// would answer, the real clock, and the task runner the benchmark measures with (the real
// pool, or the fake one that runs work when told).

#include <sys/resource.h>

#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/PoolTaskRunner.h"
#include "ports/linux/SystemClock.h"

template <class Tasks> struct BenchServices {
    sorv::app::FakeWorkspace workspace;
    sorv::app::FakeAppIdentity identity;
    sorv::app::SystemClock clock;
    Tasks tasks;
    sorv::app::FakeTimers timers;
    sorv::app::FakeDialogs dialogs;
    sorv::app::FakeLoginItem loginItem;
    sorv::app::FakeFileManager fileManager;
    sorv::app::AppServices services{
        {workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager}};
};

/// The process's peak resident memory so far, in KiB.
inline long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
