#pragma once
// An app model on fakes of every desktop service: on a fresh temporary data folder, or
// (with `Engine::none`) on one that cannot be opened, so it keeps no engine. Folder
// dialogs answer `dialogs.folderAnswer` (cancelled while it is empty); background work
// waits in `tasks` until the test runs it; update checks ask `updates`.

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeDialogs.h"
#include "ports/fakes/FakeFileManager.h"
#include "ports/fakes/FakeLoginItem.h"
#include "ports/fakes/FakeTaskRunner.h"
#include "ports/fakes/FakeTimers.h"
#include "ports/fakes/FakeUpdateSource.h"
#include "ports/fakes/FakeWorkspace.h"
#include "ports/linux/SystemClock.h"

#include <QTemporaryDir>

#include <memory>

namespace sorv::app::test {

struct TempModel {
    enum class Engine { open, none };

    explicit TempModel(Engine engine = Engine::open)
        : model(std::make_unique<AppModel>(services, engine == Engine::open
                                                         ? dir.path() + "/data"
                                                         : QStringLiteral("/dev/null/no-data"))) {}

    /// A second model on the same data folder, as the next launch would build it.
    std::unique_ptr<AppModel> relaunch() {
        return std::make_unique<AppModel>(services, dir.path() + "/data");
    }

    QTemporaryDir dir;
    FakeWorkspace workspace;
    FakeAppIdentity identity;
    SystemClock clock;
    FakeTaskRunner tasks;
    FakeTimers timers;
    FakeDialogs dialogs;
    FakeLoginItem loginItem;
    FakeFileManager fileManager;
    FakeUpdateSource updates; // answers nothing unless told
    AppServices services{{workspace, identity, clock, tasks, timers, dialogs, loginItem, fileManager},
                         {nullptr, &updates, nullptr}};
    std::unique_ptr<AppModel> model;
};

} // namespace sorv::app::test
