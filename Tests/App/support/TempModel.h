#pragma once
// An app model on fake desktop services: on a fresh temporary data folder, or (with
// `Engine::none`) on one that cannot be opened, so it keeps no engine.

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "ports/fakes/FakeAppIdentity.h"
#include "ports/fakes/FakeWorkspace.h"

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
    AppServices services{workspace, identity};
    std::unique_ptr<AppModel> model;
};

} // namespace sorv::app::test
