/*
 * Derives what the run sheet shows from the `RunState` it watches, keeping no copy of the run's
 * data. `view` sorts the run into one of five states, and the headings, breakdown and most button
 * flags build on that answer. The run's signals are passed on as `changed` and `progressChanged`,
 * which make QML ask the getters again. Commands check their conditions once more before they act,
 * then go to the run, to `AppModel` or to the file manager.
 */
#include "viewmodels/RunSheetModel.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"
#include "model/RunState.h"
#include "ports/FileManager.h"

namespace sorv::app {

namespace {
const QString kStopped = QStringLiteral("stopped");
// Looked for in the messages of an undo's problems to recognise a name clash. It must match their
// wording: if that changes, "Put Back With New Names" is no longer offered.
const QString kClashPhrase = QStringLiteral("already in the original folder");
} // namespace

RunSheetModel::RunSheetModel(QObject* parent) : RunSheetModel(AppModel::shared(), parent) {}

RunSheetModel::RunSheetModel(AppModel& model, QObject* parent) : QObject(parent), m_model(model) {}

void RunSheetModel::setRun(RunState* run) {
    // The pointer clears itself when the run is destroyed, so setting null after that also ends
    // here; the `destroyed` handler has already signalled.
    if (run == m_run) return;
    // Without this the earlier run would go on triggering updates, and a run set again later would
    // be connected twice.
    if (m_run) disconnect(m_run, nullptr, this, nullptr);
    m_run = run;
    if (m_run) {
        connect(m_run, &RunState::progressChanged, this, &RunSheetModel::progressChanged);
        connect(m_run, &RunState::finished, this, &RunSheetModel::changed);
        // The undone run's id arrives in `current` after the outcome.
        connect(m_run, &RunState::progressChanged, this, &RunSheetModel::changed);
        // Qt clears `QPointer`s before it sends `destroyed`, so getters asked again by these
        // signals already find no run and `view` answers "none".
        connect(m_run, &QObject::destroyed, this, [this] {
            emit changed();
            emit progressChanged();
        });
    }
    // The properties are split over three notify signals, and another run can change all of them.
    emit runChanged();
    emit changed();
    emit progressChanged();
}

QString RunSheetModel::view() const {
    if (!m_run) return QStringLiteral("none");
    // The order decides: an error wins over any outcome, and "running" is what remains when there
    // is neither error nor result. The separate `undoError` is not looked at here, so an undo that
    // has only that still shows as "undo".
    if (!m_run->error().isEmpty()) return QStringLiteral("failed");
    if (m_run->hasOutcome()) return QStringLiteral("outcome");
    if (m_run->hasUndo()) return QStringLiteral("undo");
    return QStringLiteral("running");
}

QString RunSheetModel::countText() const {
    if (!m_run || m_run->total() <= 0) return QStringLiteral("Starting…");
    return QStringLiteral("%1 of %2").arg(m_run->done()).arg(m_run->total());
}

QString RunSheetModel::currentText() const {
    // After an undo `current` holds the undone run's id, which is no item.
    if (!m_run || m_run->isUndo() || !m_run->inProgress()) return {};
    return fmt::shown(m_run->current());
}

bool RunSheetModel::showStop() const {
    // An undo cannot be stopped from the sheet; `stop` tests the same conditions.
    return m_run && !m_run->isUndo() && m_run->inProgress();
}

QString RunSheetModel::caption() const {
    if (!m_run) return {};
    return m_run->isUndo()
               ? QStringLiteral("Moving items back to where they were.")
               : QStringLiteral("Everything is recorded first, so this can be undone even if you stop it.");
}

bool RunSheetModel::undoFellShort() const {
    // Either sign is enough: an undo with no problem items but an error text has still fallen
    // short.
    return m_run && m_run->hasUndo() && (m_run->problemCount() > 0 || !m_run->undoError().isEmpty());
}

QString RunSheetModel::heading() const {
    const QString v = view();
    // `view` gives anything but "none" only with a run present, so the branches here and in the
    // getters below may use `m_run` unchecked.
    if (v == QLatin1String("running")) return m_run->title();
    if (v == QLatin1String("failed")) return QStringLiteral("Couldn’t tidy");
    if (v == QLatin1String("outcome")) {
        // Tested before the problems, so a stopped tidy with three problems is headed "Stopped";
        // its symbol and tone look only at the count and still warn.
        if (m_run->status() == kStopped) return QStringLiteral("Stopped");
        return m_run->problemCount() > 0 ? QStringLiteral("Tidied, with some problems")
                                         : QStringLiteral("All tidy");
    }
    if (v == QLatin1String("undo"))
        return undoFellShort() ? QStringLiteral("Undo incomplete") : QStringLiteral("Undo complete");
    return {};
}

QString RunSheetModel::headingSymbol() const {
    const QString v = view();
    if (v == QLatin1String("failed")) return QStringLiteral("exclamationmark.triangle.fill");
    if (v == QLatin1String("outcome"))
        return m_run->problemCount() > 0 ? QStringLiteral("exclamationmark.circle.fill")
                                         : QStringLiteral("checkmark.circle.fill");
    if (v == QLatin1String("undo"))
        return undoFellShort() ? QStringLiteral("exclamationmark.circle.fill")
                               : QStringLiteral("arrow.uturn.backward.circle.fill");
    return {};
}

QString RunSheetModel::headingTone() const {
    const QString v = view();
    if (v == QLatin1String("failed")) return QStringLiteral("danger");
    if (v == QLatin1String("outcome"))
        return m_run->problemCount() > 0 ? QStringLiteral("warning") : QStringLiteral("ok");
    if (v == QLatin1String("undo")) return undoFellShort() ? QStringLiteral("warning") : QStringLiteral("ok");
    return {};
}

QString RunSheetModel::summary() const {
    return m_run ? fmt::shown(m_run->summary()) : QString();
}

QString RunSheetModel::errorText() const {
    return m_run ? fmt::shown(m_run->error()) : QString();
}

bool RunSheetModel::showBreakdown() const {
    // `view` is tested first because it also guards the uses of `m_run` that follow.
    return view() == QLatin1String("outcome") && m_run->problemCount() == 0 && m_run->status() != kStopped &&
           !m_run->shares().empty();
}

QVariantList RunSheetModel::breakdown() const {
    QVariantList rows;
    if (!m_run) return rows;
    for (const RunState::Share& s : m_run->shares()) {
        // Takes the shares in the run's own order: of fifteen, the first twelve become rows and
        // the other three are left out.
        if (rows.size() == kBreakdownRows) break;
        rows.append(
            QVariantMap{{QStringLiteral("name"), fmt::shown(s.name)}, {QStringLiteral("count"), s.count}});
    }
    return rows;
}

bool RunSheetModel::showTrashLine() const {
    // Part of the breakdown, so it disappears with it, and also when nothing was freed.
    return showBreakdown() && m_run->freed() >= 1;
}

QString RunSheetModel::freedText() const {
    return m_run ? fmt::bytesFileStyle(m_run->freed()) : QString();
}

bool RunSheetModel::showProblems() const {
    const QString v = view();
    return (v == QLatin1String("outcome") || v == QLatin1String("undo")) && m_run->problemCount() > 0;
}

bool RunSheetModel::showUndoTidy() const {
    return view() == QLatin1String("outcome") && m_run->canUndo();
}

bool RunSheetModel::showRetryUndo() const {
    return view() == QLatin1String("undo") && undoFellShort();
}

bool RunSheetModel::showPutBackWithNewNames() const {
    // The "undo" view implies `hasUndo`, which the dereference of `undoOutcome` below depends on.
    if (view() != QLatin1String("undo")) return false;
    // One clash among the problems is enough to make the offer.
    for (const auto& p : m_run->undoOutcome()->problems)
        if (QString::fromStdString(p.message).contains(kClashPhrase)) return true;
    return false;
}

QString RunSheetModel::undoneRun() const {
    // Holds a run id only after an undo; during a tidy `current` is the item being worked on. The
    // callers therefore first make sure that the view is "undo".
    return m_run ? m_run->current() : QString();
}

void RunSheetModel::stop() {
    // Checked again because the run may have finished between drawing the button and the click.
    if (m_run && m_run->inProgress() && !m_run->isUndo()) m_run->stop();
}

void RunSheetModel::close() {
    if (!m_run || m_run->inProgress()) return;
    // Clears the model only while it still holds this run, so a late close cannot take away a
    // newer one.
    if (m_model.run() == m_run) m_model.setRun(nullptr);
}

void RunSheetModel::undoTidy() {
    // The id comes from the outcome's record, since `current` names the undone run only after an
    // undo.
    if (showUndoTidy()) m_model.undo(QString::fromStdString(m_run->outcome()->run.id), {}, false);
}

void RunSheetModel::retryUndo() {
    // The id can arrive after the outcome that makes the button visible; until it does, a click
    // does nothing.
    if (showRetryUndo() && !undoneRun().isEmpty()) m_model.undo(undoneRun(), {}, false);
}

void RunSheetModel::putBackWithNewNames() {
    // Undoes the same run as `retryUndo`, but the last argument lets items whose old place is
    // taken return under new names.
    if (showPutBackWithNewNames() && !undoneRun().isEmpty()) m_model.undo(undoneRun(), {}, true);
}

void RunSheetModel::reveal() {
    // Only a tidy's outcome has a folder to show; in the other views the call does nothing.
    if (m_run && m_run->hasOutcome()) m_model.services().fileManager().reveal(m_run->source());
}

} // namespace sorv::app
