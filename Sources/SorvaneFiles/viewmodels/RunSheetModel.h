#pragma once
// What the run sheet shows and does for the run it was made for (the sheet is made anew
// for every run id): which view (running, failed, a tidy's outcome, an undo's outcome),
// the count and caption while running, the heading with its symbol and tone, the
// breakdown of a finished tidy, and which buttons there are; the commands Stop, Close
// or Done, "Undo Tidy", "Retry Undo", "Put Back With New Names" and "Show in Finder".
//
// Two outcomes read differently from a plain reading of the run's fields:
//  - an undo that carries only an error (its record could not be written, nothing was
//    put back) is "Undo incomplete" and offers "Retry Undo", never "Undo complete";
//  - a stopped tidy shows no breakdown: that lists the planned work, not what was done
//    (the summary line, from the journal, tells what was).
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "model/RunState.h"

namespace sorv::app {

class AppModel;

class RunSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(sorv::app::RunState* run READ run WRITE setRun NOTIFY runChanged)
    /// "none", "running", "failed", "outcome" or "undo".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    /// "Starting…" or "3 of 120".
    Q_PROPERTY(QString countText READ countText NOTIFY progressChanged)
    /// The item being worked on while a tidy runs; empty otherwise.
    Q_PROPERTY(QString currentText READ currentText NOTIFY progressChanged)
    Q_PROPERTY(bool showStop READ showStop NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString headingSymbol READ headingSymbol NOTIFY changed)
    /// "ok", "warning" or "danger".
    Q_PROPERTY(QString headingTone READ headingTone NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool showBreakdown READ showBreakdown NOTIFY changed)
    /// The first twelve groups: [{name, count}], names ready to show.
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY changed)
    Q_PROPERTY(bool showTrashLine READ showTrashLine NOTIFY changed)
    Q_PROPERTY(QString freedText READ freedText NOTIFY changed)
    /// The outcome lists items: "Couldn’t move" for a tidy, "Needs your attention" for an undo.
    Q_PROPERTY(bool showProblems READ showProblems NOTIFY changed)
    Q_PROPERTY(bool showUndoTidy READ showUndoTidy NOTIFY changed)
    Q_PROPERTY(bool showRetryUndo READ showRetryUndo NOTIFY changed)
    Q_PROPERTY(bool showPutBackWithNewNames READ showPutBackWithNewNames NOTIFY changed)

  public:
    static constexpr int kBreakdownRows = 12;

    explicit RunSheetModel(QObject* parent = nullptr);
    explicit RunSheetModel(AppModel& model, QObject* parent = nullptr);

    RunState* run() const { return m_run; }
    void setRun(RunState* run);
    QString view() const;
    QString countText() const;
    QString currentText() const;
    bool showStop() const;
    QString caption() const;
    QString heading() const;
    QString headingSymbol() const;
    QString headingTone() const;
    QString summary() const;
    QString errorText() const;
    bool showBreakdown() const;
    QVariantList breakdown() const;
    bool showTrashLine() const;
    QString freedText() const;
    bool showProblems() const;
    bool showUndoTidy() const;
    bool showRetryUndo() const;
    bool showPutBackWithNewNames() const;

    Q_INVOKABLE void stop();
    /// Close and Done: the sheet closes; only a finished run's sheet closes.
    Q_INVOKABLE void close();
    Q_INVOKABLE void undoTidy();
    Q_INVOKABLE void retryUndo();
    Q_INVOKABLE void putBackWithNewNames();
    Q_INVOKABLE void reveal();

  signals:
    void runChanged();
    void changed();
    void progressChanged();

  private:
    bool undoFellShort() const;
    // The undone run, for the retry buttons.
    QString undoneRun() const;

    AppModel& m_model;
    QPointer<RunState> m_run;
};

} // namespace sorv::app
