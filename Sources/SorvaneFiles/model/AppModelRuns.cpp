// The app model's previews, tidies and undos, and the journal's change counter.
//
// Each operation publishes its state object first (the sheet opens at once), then runs
// the engine on the user-initiated queue and hands the result back in one queued call.
// A preview's plan is wanted only while it is the newest (another preview or closing the
// sheet drops it). A run's end always counts (policy, reload, history), and its outcome
// is written only into the run it belongs to, named by id.
#include "model/AppModel.h"

#include "model/AppServices.h"
#include "model/Automation.h"
#include "model/CancelFlag.h"
#include "model/PreviewState.h"
#include "model/ProgressThrottle.h"
#include "model/RunState.h"
#include "ports/Clock.h"
#include "ports/FileManager.h"
#include "ports/TaskRunner.h"

#include "facade/Sorvane.h"
#include "journal/Store.h"
#include "model/EngineErrors.h"
#include "values/PathText.h"

#include <string_view>
#include <unordered_map>

namespace sorv::app {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Progress that comes faster than this is thinned before it reaches the main thread.
constexpr std::chrono::duration<double> kProgressInterval{0.08};

} // namespace

void AppModel::runsForgotten() {
    setHistoryVersion(m_historyVersion + 1);
}

void AppModel::setHistoryVersion(int version) {
    if (version <= m_historyVersion) return;
    m_historyVersion = version;
    emit historyVersionChanged();
    refreshLearning();
    if (m_engine) refreshWeekSummary();
    refreshLastUndoable();
}

bool AppModel::refuseWhileBusy() {
    if (!runInProgress()) return false;
    setAlert(QStringLiteral("Sorvane File is still busy with “") + m_run->title() +
             QStringLiteral("”. Try again when it has finished."));
    return true;
}

// ---- Preview

void AppModel::startPreview(const Profile& profile, RunTrigger trigger, bool temporary, bool fromOutside) {
    if (!m_engine) return;
    auto* state = new PreviewState(profile, trigger, temporary, fromOutside, this);
    if (m_preview) m_preview->deleteLater();
    m_preview = state;
    emit previewChanged();
    // The new preview supersedes the one before: its work stops (or never starts), so a
    // burst of requests leaves one preview working, not one per request.
    if (m_previewCancel) m_previewCancel->set();
    auto cancel = std::make_shared<CancelSwitch>();
    m_previewCancel = cancel;
    m_previewWork.run(
        TaskPriority::userInitiated,
        [engine = m_engine, profile, cancel] {
            PreviewResult result;
            if (cancel->isSet()) return result;
            try {
                result.plan = std::make_shared<Plan>(
                    engine->preview(profile, RunTrigger::manual, [cancel] { return cancel->isSet(); }));
            } catch (const SorvError& e) {
                result.error = q(e.what());
                result.needsAccess = e.code() == SorvError::Code::noAccess;
            } catch (const std::exception& e) {
                result.error = q(e.what());
            }
            return result;
        },
        [this](PreviewResult result) { applyPreview(std::move(result)); });
}

void AppModel::applyPreview(PreviewResult result) {
    if (!m_preview) return;
    if (result.plan) {
        // What the user now sees is what automatic runs may tidy under the setup's path.
        m_automation->folderPreviewed(m_preview->profile().id);
        m_preview->setPlan(std::move(result.plan));
        refreshLearning();
    } else {
        m_preview->setError(result.error, result.needsAccess);
    }
}

void AppModel::startPreviewOf(const QString& profileID) {
    if (const auto setup = profile(profileID)) startPreview(*setup, RunTrigger::manual, false, false);
}

// ---- Tidy

void AppModel::executePreview(const QString& title) {
    if (!m_preview || !m_preview->hasPlan()) return;
    const RunTrigger trigger =
        m_preview->runTrigger() == RunTrigger::service ? RunTrigger::service : RunTrigger::manual;
    std::shared_ptr<const Plan> plan = m_preview->sharedPlan();
    // The sheet closes first: its switches must not change a plan being carried out.
    setPreview(nullptr);
    execute(std::move(plan), title, trigger);
}

void AppModel::execute(std::shared_ptr<const Plan> shared, const QString& title, RunTrigger trigger) {
    if (!m_engine || !shared) return;
    if (refuseWhileBusy()) return;
    const Plan& plan = *shared;

    // The groups in order of first appearance, counted in place: the plan's own grouping
    // would copy every item on this thread.
    std::vector<std::pair<std::string_view, int>> groups;
    std::unordered_map<std::string_view, size_t> groupAt;
    qint64 freed = 0;
    for (const PlanItem& p : plan.items) {
        const std::string_view key =
            p.group.empty() ? std::string_view(p.ruleName) : std::string_view(p.group);
        const auto [it, added] = groupAt.try_emplace(key, groups.size());
        if (added) groups.emplace_back(key, 0);
        if (!p.include) continue;
        ++groups[it->second].second;
        if (p.trash) freed += p.item.size;
    }
    std::vector<RunState::Share> breakdown;
    for (const auto& [name, count] : groups)
        if (count > 0) breakdown.push_back({QString::fromUtf8(name.data(), qsizetype(name.size())), count});

    auto* state = new RunState(title, false, plan.includedCount(), std::move(breakdown), freed, this);
    if (m_run) m_run->deleteLater();
    m_run = state;
    emit runChanged();
    emit runInProgressChanged();

    const std::optional<Uuid> setupID = plan.profileID;
    if (setupID) m_policy.runStarted(*setupID);
    const Uuid runID = state->id();
    const bool reveal = plan.options.revealWhenDone;
    const std::string root = plan.root;
    Clock& clock = m_services.clock();
    m_services.tasks().run(TaskPriority::userInitiated, [this, life = m_life, engine = m_engine,
                                                         plan = std::move(shared), trigger, runID, setupID,
                                                         reveal, root, cancel = state->cancel()->question(),
                                                         &clock] {
        ProgressThrottle throttle(kProgressInterval, [&clock] { return clock.steady(); });
        const auto progress = [&](const RunProgress& report) {
            if (!throttle.pass(report.done, report.total)) return;
            post(life, [this, runID, report] {
                if (m_run && m_run->id() == runID)
                    m_run->setProgress(report.done, report.total, q(report.current));
            });
        };
        std::shared_ptr<RunOutcome> outcome;
        QString error;
        try {
            outcome = std::make_shared<RunOutcome>(engine->tidy(*plan, trigger, progress, cancel));
        } catch (const std::exception& e) {
            error = q(e.what());
        }
        post(life, [this, runID, setupID, reveal, root, outcome, error] {
            finishTidy(runID, setupID, reveal, root, outcome, error);
        });
    });
}

void AppModel::finishTidy(const Uuid& runID, const std::optional<Uuid>& setupID, bool reveal,
                          const std::string& root, std::shared_ptr<RunOutcome> outcome,
                          const QString& error) {
    if (setupID) runEnded(*setupID);
    const bool mine = m_run && m_run->id() == runID;
    if (!outcome) {
        if (mine) m_run->fail(error);
    } else {
        const QString summary = q(outcome->run.summary());
        const bool clean = outcome->errors.empty();
        if (mine) m_run->finish(std::move(*outcome));
        setLastResult(summary);
        if (setupID && clean) m_policy.succeeded(*setupID);
        if (reveal) m_services.fileManager().reveal(q(root));
    }
    if (mine) emit runInProgressChanged();
    reload();
    setHistoryVersion(m_historyVersion + 1);
}

// ---- Undo

void AppModel::undo(const QString& runID, const QString& item, bool renameOnClash) {
    if (!m_engine) return;
    if (refuseWhileBusy()) return;
    const QString title = item.isEmpty()
                              ? QStringLiteral("Undoing")
                              : QStringLiteral("Putting back “") +
                                    q(path::lastComponent(item.toStdString())) + QStringLiteral("”");
    auto* state = new RunState(title, true, 0, {}, 0, this);
    if (m_run) m_run->deleteLater();
    m_run = state;
    emit runChanged();
    emit runInProgressChanged();

    std::optional<Uuid> setupID;
    if (const auto record = m_engine->store().run(runID.toStdString()))
        if (record->profileID) setupID = Uuid::parse(*record->profileID);
    if (setupID) m_policy.runStarted(*setupID);

    const Uuid stateID = state->id();
    const std::optional<std::string> only =
        item.isEmpty() ? std::nullopt : std::optional<std::string>(item.toStdString());
    m_services.tasks().run(TaskPriority::userInitiated, [this, life = m_life, engine = m_engine, runID, only,
                                                         renameOnClash, stateID, setupID] {
        const auto progress = [&](int done, int total) {
            post(life, [this, stateID, done, total] {
                if (m_run && m_run->id() == stateID) m_run->setProgress(done, total, m_run->current());
            });
        };
        std::shared_ptr<UndoOutcome> outcome;
        QString error;
        try {
            outcome = std::make_shared<UndoOutcome>(
                engine->undo(runID.toStdString(), only, renameOnClash, progress));
        } catch (const std::exception& e) {
            error = q(e.what());
        }
        post(life, [this, stateID, setupID, runID, outcome, error] {
            finishUndo(stateID, setupID, runID, outcome, error);
        });
    });
}

void AppModel::finishUndo(const Uuid& stateID, const std::optional<Uuid>& setupID, const QString& undoneRun,
                          std::shared_ptr<UndoOutcome> outcome, const QString& error) {
    const bool mine = m_run && m_run->id() == stateID;
    if (!outcome) {
        if (mine) m_run->fail(error);
    } else {
        const QString summary = q(outcome->summary());
        if (mine) {
            m_run->finish(std::move(*outcome));
            // The run sheet's retry buttons undo this run again from here.
            m_run->setCurrent(undoneRun);
        }
        setLastResult(summary);
    }
    if (mine) emit runInProgressChanged();
    if (setupID) runEnded(*setupID);
    setHistoryVersion(m_historyVersion + 1);
}

} // namespace sorv::app
