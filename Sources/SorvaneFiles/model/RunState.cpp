#include "model/RunState.h"

#include "model/CancelFlag.h"

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
} // namespace

RunState::RunState(QString title, bool isUndo, int total, std::vector<Share> breakdown, qint64 freed,
                   QObject* parent)
    : QObject(parent), m_title(std::move(title)), m_isUndo(isUndo), m_total(total),
      m_breakdown(std::move(breakdown)), m_freed(freed), m_cancel(new CancelFlag(this)) {}

QVariantList RunState::breakdown() const {
    QVariantList list;
    for (const Share& s : m_breakdown)
        list.append(QVariantMap{{"name", s.name}, {"count", s.count}});
    return list;
}

QVariantMap RunState::outcomeMap() const {
    if (!m_outcome) return {};
    const RunRecord& r = m_outcome->run;
    QVariantList errors;
    for (const auto& e : m_outcome->errors)
        errors.append(QVariantMap{{"path", q(e.path)}, {"message", q(e.message)}});
    return {{"summary", q(r.summary())},
            {"status", q(raw(r.status))},
            {"runID", q(r.id)},
            {"moved", qlonglong(r.moved)},
            {"trashed", qlonglong(r.trashed)},
            {"copied", qlonglong(r.copied)},
            {"failed", qlonglong(r.failed)},
            {"errors", errors}};
}

QVariantMap RunState::undoMap() const {
    if (!m_undo) return {};
    QVariantList problems;
    for (const auto& p : m_undo->problems)
        problems.append(QVariantMap{{"item", q(p.op.item)}, {"message", q(p.message)}});
    return {{"summary", q(m_undo->summary())},
            {"status", q(raw(m_undo->status))},
            {"restored", m_undo->restored},
            {"total", m_undo->total},
            {"problems", problems}};
}

void RunState::setProgress(int done, int total, const QString& current) {
    m_done = done;
    m_total = total;
    m_current = current;
    emit progressChanged();
}

void RunState::setCurrent(const QString& current) {
    m_current = current;
    emit progressChanged();
}

void RunState::finish(RunOutcome outcome) {
    m_outcome.emplace(std::move(outcome));
    emit finished();
}

void RunState::finish(UndoOutcome outcome) {
    m_undo.emplace(std::move(outcome));
    emit finished();
}

void RunState::fail(const QString& error) {
    // An error never reads as empty: "in progress" means no outcome and no error text.
    m_error = error.isEmpty() ? QStringLiteral("Something went wrong.") : error;
    emit finished();
}

void RunState::stop() {
    m_cancel->set();
}

} // namespace sorv::app
