// The app model's automatic tidying: the pause switch, the hooks the rest of the model
// calls when setups change and runs end, the notifications, and what `Automation` reads
// of and reports to the model.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "model/Automation.h"
#include "model/CancelFlag.h"
#include "model/RunState.h"
#include "ports/AppIdentity.h"
#include "ports/Clock.h"
#include "ports/Notifications.h"
#include "ports/TaskRunner.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"

namespace sorv::app {

namespace {
// How long quitting waits for a stopped run's current operation and last journal write.
constexpr int kQuitWaitMsecs = 5000;
} // namespace

struct AppModel::AutomationBridge : AutomationHost {
    explicit AutomationBridge(AppModel& model) : m(model) {}
    const std::vector<Profile>& automationSetups() const override { return m.profiles(); }
    Sorvane* automationEngine() const override { return m.engine(); }
    bool isAutomationPaused() const override { return m.automationPaused(); }
    bool isManualRunBusy() const override { return m.runInProgress(); }
    void checkForUpdatesIfDue() override { m.checkForUpdatesIfDue(); }
    void reloadSetups() override { m.reload(); }
    void saveSetup(const Profile& profile) override { m.save(profile); }
    void setLastResult(const QString& text) override { m.setLastResult(text); }
    void historyChanged() override { m.setHistoryVersion(m.historyVersion() + 1); }
    void notify(const QString& title, const QString& body, const std::optional<QString>& undoRunID) override {
        m.notify(title, body, undoRunID);
    }
    AutomationPolicy& automationPolicy() override { return m.m_policy; }
    void setAutomationNote(const Uuid& id, const QString& note) override {
        m.m_automationNotes.insert(QString::fromStdString(id.text()), note);
        emit m.automationNotesChanged();
    }
    void clearAutomationNote(const Uuid& id, const QString& note) override {
        const QString key = QString::fromStdString(id.text());
        if (m.m_automationNotes.value(key) != note) return;
        m.m_automationNotes.remove(key);
        emit m.automationNotesChanged();
    }
    bool needsAccess(const Uuid& id) const override { return m.m_needsAccess.count(id) > 0; }
    void setNeedsAccess(const Uuid& id, bool needs) override {
        const bool changed = needs ? m.m_needsAccess.insert(id).second : m.m_needsAccess.erase(id) > 0;
        if (changed) emit m.needsAccessChanged();
    }
    AppModel& m;
};

void AppModel::startUpAutomation() {
    // Quiet spells and back-offs go by the services' steady clock, as the timers do.
    m_policy = AutomationPolicy([&clock = m_services.clock()] { return clock.steadySeconds(); });
    m_automationBridge = std::make_unique<AutomationBridge>(*this);
    m_automation = std::make_unique<Automation>(*m_automationBridge, m_services.clock(), m_services.wake(),
                                                m_launchedAt);
}

void AppModel::setAutomationPaused(bool paused) {
    if (paused == m_automationPaused) return;
    m_automationPaused = paused;
    if (m_engine) m_engine->store().setSetting("automationPaused", paused);
    m_profilesModel->setAutomationPaused(paused);
    emit automationPausedChanged();
    refreshAutomation();
}

void AppModel::startAutomation() {
    m_automation->start();
}

void AppModel::refreshAutomation() {
    m_automation->refresh();
}

bool AppModel::hasWatchers() const {
    return !m_automation->watchedPaths().empty();
}

void AppModel::runEnded(const Uuid& id) {
    m_automation->runEnded(id);
}

void AppModel::prepareToQuit() {
    if (m_run && m_run->inProgress()) m_run->stop();
    m_services.tasks().waitForDone(kQuitWaitMsecs);
}

void AppModel::notify(const QString& title, const QString& body, const std::optional<QString>& undoRunID) {
    // A program the desktop does not know has no notifications (its actions could not
    // reach it).
    if (!m_services.identity().isInstalled()) return;
    m_services.notifications().post(title, body, undoRunID);
}

} // namespace sorv::app
