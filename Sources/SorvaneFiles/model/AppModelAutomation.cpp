// The app model's automatic tidying: the pause switch, and the hooks the rest of the
// model calls when setups change and runs end. Watching folders and the schedule's tick
// build on these.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "model/CancelFlag.h"
#include "model/RunState.h"
#include "ports/Clock.h"
#include "ports/TaskRunner.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"

namespace sorv::app {

namespace {
// How long quitting waits for a stopped run's current operation and last journal write.
constexpr int kQuitWaitMsecs = 5000;
} // namespace

void AppModel::setAutomationPaused(bool paused) {
    if (paused == m_automationPaused) return;
    m_automationPaused = paused;
    if (m_engine) m_engine->store().setSetting("automationPaused", paused);
    emit automationPausedChanged();
    refreshAutomation();
}

void AppModel::startAutomation() {
    refreshAutomation();
}

void AppModel::refreshAutomation() {}

bool AppModel::hasWatchers() const {
    return false;
}

void AppModel::runEnded(const Uuid& id) {
    (void)m_policy.runFinished(id, m_services.clock().now());
}

void AppModel::prepareToQuit() {
    if (m_run && m_run->inProgress()) m_run->stop();
    m_services.tasks().waitForDone(kQuitWaitMsecs);
}

} // namespace sorv::app
