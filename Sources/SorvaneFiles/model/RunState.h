#pragma once
// The tidy or undo the run sheet shows: its title, progress, and once it has ended
// exactly one of a tidy's outcome, an undo's outcome or the error that ended it. The app
// model makes one per run it starts and publishes it as `AppModel.run`; it is in
// progress until one of the three is set. Main thread only; the run's thread reaches
// only its cancel switch.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "model/RunStateProblems.h"

#include "engine/Executor.h"
#include "engine/Undoer.h"
#include "values/Uuid.h"

#include <optional>

namespace sorv::app {

class CancelFlag;

class RunState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model makes runs")

    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(QString current READ current NOTIFY progressChanged)
    Q_PROPERTY(bool isUndo READ isUndo CONSTANT)
    Q_PROPERTY(QVariantList breakdown READ breakdown CONSTANT)
    Q_PROPERTY(qint64 freed READ freed CONSTANT)
    Q_PROPERTY(sorv::app::CancelFlag* cancel READ cancel CONSTANT)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY finished)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY finished)
    /// The finished tidy: "summary", "status", "moved", "trashed", "copied", "failed",
    /// "runID" and "errors" (a list of {"path", "message"}).
    Q_PROPERTY(QVariantMap outcome READ outcomeMap NOTIFY finished)
    Q_PROPERTY(bool hasUndo READ hasUndo NOTIFY finished)
    /// The finished undo: "summary", "status", "restored", "total" and "problems" (a list
    /// of {"item", "message"}).
    Q_PROPERTY(QVariantMap undo READ undoMap NOTIFY finished)
    Q_PROPERTY(QString error READ error NOTIFY finished)
    /// The finished run's status, by its stored name ("done", "stopped"...); empty before.
    Q_PROPERTY(QString status READ status NOTIFY finished)
    /// The finished tidy's or undo's one-sentence summary; empty before.
    Q_PROPERTY(QString summary READ summary NOTIFY finished)
    /// The finished tidy can be undone.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY finished)
    /// The tidied folder, once the tidy has finished.
    Q_PROPERTY(QString source READ source NOTIFY finished)
    /// The finished undo could not start (its journal record failed): nothing was put back.
    Q_PROPERTY(QString undoError READ undoError NOTIFY finished)
    /// How many items of the finished run failed (a tidy) or need attention (an undo).
    Q_PROPERTY(int problemCount READ problemCount NOTIFY finished)
    /// Those items: a tidy's first fifty, an undo's all.
    Q_PROPERTY(sorv::app::RunStateProblems* problems READ problems CONSTANT)

  public:
    struct Share {
        QString name;
        int count = 0;
    };

    RunState(QString title, bool isUndo, int total, std::vector<Share> breakdown, qint64 freed,
             QObject* parent = nullptr);

    const Uuid& id() const { return m_id; }
    QString idText() const { return QString::fromStdString(m_id.text()); }
    QString title() const { return m_title; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    QString current() const { return m_current; }
    bool isUndo() const { return m_isUndo; }
    QVariantList breakdown() const;
    const std::vector<Share>& shares() const { return m_breakdown; }
    qint64 freed() const { return m_freed; }
    CancelFlag* cancel() const { return m_cancel; }
    bool inProgress() const { return !m_outcome && !m_undo && m_error.isEmpty(); }

    bool hasOutcome() const { return m_outcome.has_value(); }
    const std::optional<RunOutcome>& outcome() const { return m_outcome; }
    QVariantMap outcomeMap() const;
    bool hasUndo() const { return m_undo.has_value(); }
    const std::optional<UndoOutcome>& undoOutcome() const { return m_undo; }
    QVariantMap undoMap() const;
    QString error() const { return m_error; }
    QString status() const;
    QString summary() const;
    bool canUndo() const;
    QString source() const;
    QString undoError() const;
    int problemCount() const;
    RunStateProblems* problems() const { return m_problems; }

    void setProgress(int done, int total, const QString& current);
    void setCurrent(const QString& current);
    void finish(RunOutcome outcome);
    void finish(UndoOutcome outcome);
    void fail(const QString& error);

    /// The run sheet's Stop.
    Q_INVOKABLE void stop();

  signals:
    void progressChanged();
    void finished();

  private:
    Uuid m_id = Uuid::random();
    QString m_title;
    bool m_isUndo;
    int m_done = 0;
    int m_total;
    QString m_current;
    std::vector<Share> m_breakdown;
    qint64 m_freed;
    CancelFlag* m_cancel;
    RunStateProblems* m_problems;
    std::optional<RunOutcome> m_outcome;
    std::optional<UndoOutcome> m_undo;
    QString m_error;
};

} // namespace sorv::app
