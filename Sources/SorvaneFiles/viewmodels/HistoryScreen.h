#pragma once
// The History screen's logic: the latest runs, the search of where a file went, the
// selected run, Put Back, Open Tidy and forgetting old history.
//
// Reads go to the journal on the model's task runner and come back through `LatestOnly`,
// so a keystroke never waits on the store (which a tidy may be writing) and only the
// newest answer is shown. The lists reload when the model's `historyVersion` changes.
// Without an engine every read gives nothing. Main thread only.

#include "viewmodels/HistoryLists.h"

#include "model/LatestOnly.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorv::app {

class AppModel;

namespace history {

/// The text with spaces and tabs taken from both ends (line breaks stay).
QString trimmed(const QString& query);
/// What forgetting runs older than some days says, for the number the store removed.
QString forgetMessage(int count);
/// "Older Than n Days".
QString forgetTitle(int days);

} // namespace history

class HistoryScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The search text as typed; every change searches.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    /// The id of the selected run; empty for none.
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)
    /// The search results are shown instead of the run list (the trimmed query is not empty).
    Q_PROPERTY(bool showsResults READ showsResults NOTIFY queryChanged)
    Q_PROPERTY(sorv::app::RunListModel* runs READ runs CONSTANT)
    Q_PROPERTY(sorv::app::SearchResultsModel* found READ found CONSTANT)
    /// The line shown when the search found nothing, and whether it shows now (not while
    /// the answer for the text as it stands is still to come).
    Q_PROPERTY(QString noMovesText READ noMovesText NOTIFY queryChanged)
    Q_PROPERTY(bool noMovesShown READ noMovesShown NOTIFY searchSettledChanged)
    /// "Kept for n days".
    Q_PROPERTY(QString keptForText READ keptForText NOTIFY keptForChanged)
    /// The identity of the run detail to show: the run id and the history version; empty
    /// when no run is selected or the selected run no longer exists.
    Q_PROPERTY(QString detailKey READ detailKey NOTIFY detailKeyChanged)
    /// The periods of the Forget Old History menu, in days, and their titles.
    Q_PROPERTY(QList<int> forgetPeriods READ forgetPeriods CONSTANT)

  public:
    explicit HistoryScreen(QObject* parent = nullptr);
    explicit HistoryScreen(AppModel& model, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString selected() const { return m_selected; }
    void setSelected(const QString& runID);
    bool showsResults() const { return !history::trimmed(m_query).isEmpty(); }
    RunListModel* runs() { return &m_runs; }
    SearchResultsModel* found() { return &m_found; }
    QString noMovesText() const;
    bool noMovesShown() const { return showsResults() && m_searchSettled && m_found.count() == 0; }
    QString keptForText() const;
    QString detailKey() const { return m_detailKey; }
    QList<int> forgetPeriods() const { return {7, 30, 90, 365}; }
    Q_INVOKABLE QString forgetTitle(int days) const { return history::forgetTitle(days); }

    /// Reads the latest runs again (and searches again when a query is typed).
    Q_INVOKABLE void load();
    Q_INVOKABLE void search();
    /// Puts one item of a run back where it was.
    Q_INVOKABLE void putBack(const QString& runID, const QString& item);
    /// Leaves the search for the run list with that run selected.
    Q_INVOKABLE void openTidy(const QString& runID);
    /// Shows the item in the file manager.
    Q_INVOKABLE void showInFileManager(const QString& path);
    /// Forgets the runs older than that many days, and says how many went.
    Q_INVOKABLE void forget(int days);

  signals:
    void queryChanged();
    void selectedChanged();
    void searchSettledChanged();
    void keptForChanged();
    void detailKeyChanged();

  private:
    void resolveSelected();
    void setDetailKey(const QString& key);
    void setSearchSettled(bool settled);

    AppModel& m_model;
    QString m_query;
    QString m_selected;
    QString m_detailKey;
    int m_historyDays = 90;
    bool m_searchSettled = true;
    RunListModel m_runs;
    SearchResultsModel m_found;
    LatestOnly m_loads;
    LatestOnly m_searches;
    LatestOnly m_selection;
    LatestOnly m_forgets;
};

} // namespace sorv::app
