// The app model's previews, tidies and undos, and the journal's change counter.
//
// Each operation publishes its state object first (the sheet opens at once), then runs
// the engine on the user-initiated queue and hands the result back in one queued call.
// A result belongs to the state it was started for, named by id: a preview's plan is
// dropped when another preview replaced it or the sheet was closed, and a run's outcome
// is written only into the run it belongs to, while what follows from the run ending
// (policy, reload, history) happens in any case.
#include "model/AppModel.h"

#include "model/AppServices.h"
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

namespace sorv::app {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Progress that comes faster than this is thinned before it reaches the main thread.
constexpr std::chrono::duration<double> kProgressInterval{0.08};

} // namespace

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
    const Uuid id = state->id();
    m_services.tasks().run(
        TaskPriority::userInitiated, [this, life = m_life, engine = m_engine, profile, id] {
            std::shared_ptr<Plan> plan;
            QString error;
            bool needsAccess = false;
            try {
                plan = std::make_shared<Plan>(engine->preview(profile, RunTrigger::manual));
            } catch (const SorvError& e) {
                error = q(e.what());
                needsAccess = e.code() == SorvError::Code::noAccess;
            } catch (const std::exception& e) {
                error = q(e.what());
            }
            post(life, [this, id, plan, error, needsAccess] { applyPreview(id, plan, error, needsAccess); });
        });
}

void AppModel::applyPreview(const Uuid& previewID, std::shared_ptr<Plan> plan, const QString& error,
                            bool needsAccess) {
    if (!m_preview || m_preview->id() != previewID) return;
    if (plan) {
        m_preview->setPlan(std::move(*plan));
        refreshLearning();
    } else {
        m_preview->setError(error, needsAccess);
    }
}

void AppModel::startPreviewOf(const QString& profileID) {
    if (const auto setup = profile(profileID)) startPreview(*setup, RunTrigger::manual, false, false);
}

// ---- Tidy

void AppModel::executePreview(const QString& title) {
    if (!m_preview || !m_preview->plan()) return;
    const RunTrigger trigger =
        m_preview->runTrigger() == RunTrigger::service ? RunTrigger::service : RunTrigger::manual;
    execute(*m_preview->plan(), title, trigger);
}

void AppModel::execute(const Plan& plan, const QString& title, RunTrigger trigger) {
    if (!m_engine) return;
    if (refuseWhileBusy()) return;

    std::vector<RunState::Share> breakdown;
    for (const auto& [name, items] : plan.groups()) {
        int count = 0;
        for (const PlanItem& p : items)
            count += p.include ? 1 : 0;
        if (count > 0) breakdown.push_back({q(name), count});
    }
    qint64 freed = 0;
    for (const PlanItem& p : plan.items)
        if (p.include && p.trash) freed += p.item.size;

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
    m_services.tasks().run(TaskPriority::userInitiated, [this, life = m_life, engine = m_engine, plan,
                                                         trigger, runID, setupID, reveal, root,
                                                         cancel = state->cancel()->question(), &clock] {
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
            outcome = std::make_shared<RunOutcome>(engine->tidy(plan, trigger, progress, cancel));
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
