/*
 * Loads one run and its operations from the engine's store and offers them to QML as properties
 * and list rows. Setting the run id clears the old state, starts a background read and fills in
 * the members when its result arrives, with `runChanged` sent both times. Until then, and when the
 * run is not found, the text getters return empty strings and the undo commands do nothing.
 * Undoing is passed to `AppModel`, while forgetting deletes the record through the store and then
 * tells the model.
 */
#include "viewmodels/RunDetailScreen.h"

#include "viewmodels/RunDetailText.h"

#include "model/AppModel.h"
#include "model/AppServices.h"
#include "model/Formatting.h"

#include "facade/Sorvane.h"
#include "values/PathText.h"

#include <algorithm>

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void RunOpsModel::setOps(std::vector<OpRecord> ops) {
    std::erase_if(ops, [](const OpRecord& op) { return op.kind == OpKind::mkdir; });
    // Compared after folder creations are dropped and before the move empties `ops`. Five
    // operations with two folder creations turn an empty list into three rows and signal; another
    // list of three would reset the rows but not signal. The signal waits for the end of the reset
    // so that its receivers read the new count.
    const bool counted = ops.size() != m_ops.size();
    beginResetModel();
    m_ops = std::move(ops);
    endResetModel();
    if (counted) emit countChanged();
}

QVariant RunOpsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OpRecord& op = m_ops[static_cast<size_t>(index.row())];
    switch (role) {
    case OpIdRole:
        return QVariant::fromValue<qint64>(op.id);
    case ItemRole:
        return q(op.item);
    case NameRole:
        return q(path::lastComponent(op.src));
    case SymbolRole:
        return rundetail::kindSymbol(op.kind);
    case DangerRole:
        return rundetail::kindTone(op.kind) == rundetail::Tone::danger;
    case DescriptionRole:
        return rundetail::describe(op);
    case ErrorRole:
        // The dereference relies on `showsError`, which is true only when an error is present and
        // not empty.
        return rundetail::showsError(op) ? q(*op.error) : QString();
    case StateLabelRole:
        return rundetail::stateLabel(op.state);
    case CanPutBackRole:
        return rundetail::offersPutBack(op);
    default:
        return {};
    }
}

QHash<int, QByteArray> RunOpsModel::roleNames() const {
    return {{OpIdRole, "opId"},
            {ItemRole, "item"},
            {NameRole, "name"},
            {SymbolRole, "symbol"},
            {DangerRole, "danger"},
            {DescriptionRole, "description"},
            {ErrorRole, "errorText"},
            {StateLabelRole, "stateLabel"},
            {CanPutBackRole, "canPutBack"}};
}

RunDetailScreen::RunDetailScreen(QObject* parent) : RunDetailScreen(AppModel::shared(), parent) {}

RunDetailScreen::RunDetailScreen(AppModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_ops(this), m_reads(model.services().tasks()),
      m_forgets(model.services().tasks()) {}

void RunDetailScreen::setRunId(const QString& id) {
    if (id == m_runID) return;
    m_runID = id;
    // Everything of the previous run goes before the signal, so its header and rows are never
    // shown under the new id while the read is under way.
    m_loaded = false;
    m_run.reset();
    m_ops.setOps({});
    emit runChanged();
    Sorvane* engine = m_model.engine();
    struct Read {
        std::optional<RunRecord> run;
        std::vector<OpRecord> ops;
    };
    // The work function captures only the engine pointer and its own copy of the id; the members
    // are written solely in the second function.
    m_reads.run(
        TaskPriority::userInitiated,
        [engine, wanted = id.toStdString()] {
            Read read;
            // An empty result still reaches the second function, so a missing engine or an empty
            // id ends as `loaded` with `exists` false rather than as an endless wait.
            if (!engine || wanted.empty()) return read;
            read.run = engine->store().run(wanted);
            if (read.run) read.ops = engine->store().ops(wanted);
            return read;
        },
        [this](Read read) {
            m_run = std::move(read.run);
            m_ops.setOps(std::move(read.ops));
            m_loaded = true;
            emit runChanged();
        });
}

QString RunDetailScreen::profileName() const {
    return m_run ? q(m_run->profileName) : QString();
}

QString RunDetailScreen::status() const {
    // The raw text rather than the label, because `RunStatusLook` parses it back into a status to
    // find the badge's label and tone.
    return m_run ? q(std::string(raw(m_run->status))) : QString();
}

QString RunDetailScreen::summary() const {
    return m_run ? q(m_run->summary()) : QString();
}

QString RunDetailScreen::detailLine() const {
    if (!m_run) return {};
    const QString dot = QStringLiteral(" · ");
    return fmt::relativeDateTime(m_run->started) + dot + q(std::string(label(m_run->trigger))) + dot +
           fmt::tilde(q(m_run->source));
}

QString RunDetailScreen::bytesLine() const {
    if (!m_run || m_run->bytes <= 0) return {};
    return fmt::bytesFileStyle(m_run->bytes) + QStringLiteral(" moved");
}

void RunDetailScreen::undoAll() {
    // The empty item means the whole run, where `putBack` names a single one. The last argument is
    // true only in `putBackRest`, the variant that allows new names.
    if (m_run) m_model.undo(q(m_run->id), {}, false);
}

void RunDetailScreen::putBackRest() {
    if (m_run) m_model.undo(q(m_run->id), {}, true);
}

void RunDetailScreen::putBack(const QString& item) {
    if (m_run) m_model.undo(q(m_run->id), item, false);
}

void RunDetailScreen::forget() {
    Sorvane* engine = m_model.engine();
    // With nothing to delete the model is told at once, so the caller gets the same notice either
    // way.
    if (!engine || m_runID.isEmpty()) {
        m_model.runsForgotten();
        return;
    }
    // Raised once the record is gone, so that History's reload no longer finds it.
    AppModel* model = &m_model;
    // The completion captures the model instead of `this`, so it uses nothing of a screen that
    // History is about to drop.
    m_forgets.run(
        TaskPriority::userInitiated,
        [engine, id = m_runID.toStdString()] {
            engine->store().deleteRun(id);
            return true;
        },
        [model](bool) { model->runsForgotten(); });
}

} // namespace sorv::app
