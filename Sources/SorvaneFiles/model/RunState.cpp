/*
 * Holds one run's title and progress and, once it ends, its result, turned into the QString and
 * QVariant forms QML reads. While the run goes on, setProgress and setCurrent replace the progress
 * and signal it; then a call of finish or fail stores the result and emits finished. Getters such
 * as status and summary answer from whichever outcome is set, and give empty text until then. stop
 * only raises the cancel flag and leaves the run in progress.
 */
#include "model/RunState.h"

#include "model/CancelFlag.h"
#include "model/RunStateProblems.h"

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
// The size goes along because a string_view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
} // namespace

RunState::RunState(QString title, bool isUndo, int total, std::vector<Share> breakdown, qint64 freed,
                   QObject* parent)
    : QObject(parent), m_title(std::move(title)), m_isUndo(isUndo), m_total(total),
      m_breakdown(std::move(breakdown)), m_freed(freed), m_cancel(new CancelFlag(this)),
      m_problems(new RunStateProblems(this)) {}

QVariantList RunState::breakdown() const {
    QVariantList list;
    for (const Share& s : m_breakdown)
        list.append(QVariantMap{{"name", s.name}, {"count", s.count}});
    return list;
}

// Lists every error, where the problems model stops at kTidyLimit. The casts give each count an
// integer type QVariant can hold.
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

// Stays empty after fail, which sets neither outcome; the error text then tells how the run ended.
QString RunState::status() const {
    if (m_outcome) return q(raw(m_outcome->run.status));
    if (m_undo) return q(raw(m_undo->status));
    return {};
}

QString RunState::summary() const {
    if (m_outcome) return q(m_outcome->run.summary());
    if (m_undo) return q(m_undo->summary());
    return {};
}

bool RunState::canUndo() const {
    return m_outcome && m_outcome->run.canUndo();
}

QString RunState::source() const {
    return m_outcome ? q(m_outcome->run.source) : QString();
}

// Comes from an undo that ended through finish with an error of its own; fail fills m_error
// instead.
QString RunState::undoError() const {
    return m_undo && m_undo->error ? q(*m_undo->error) : QString();
}

// Counts every item, not the rows of the problems model: a tidy with 120 errors gives 120 here and
// 50 rows there.
int RunState::problemCount() const {
    if (m_outcome) return static_cast<int>(m_outcome->errors.size());
    if (m_undo) return static_cast<int>(m_undo->problems.size());
    return 0;
}

void RunState::finish(RunOutcome outcome) {
    m_outcome.emplace(std::move(outcome));
    std::vector<RunStateProblems::Entry> entries;
    for (const auto& e : m_outcome->errors) {
        if (entries.size() == size_t(RunStateProblems::kTidyLimit)) break;
        entries.push_back({q(e.path), q(e.message)});
    }
    // The rows go in before the signal, so a slot on finished already finds the list filled.
    m_problems->fill(std::move(entries));
    emit finished();
}

void RunState::finish(UndoOutcome outcome) {
    m_undo.emplace(std::move(outcome));
    std::vector<RunStateProblems::Entry> entries;
    entries.reserve(m_undo->problems.size());
    // Rows take their path from op.src, while undoMap names the same problem by op.item.
    for (const auto& p : m_undo->problems)
        entries.push_back({q(p.op.src), q(p.message)});
    m_problems->fill(std::move(entries));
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
