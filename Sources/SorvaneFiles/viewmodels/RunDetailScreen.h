#pragma once
// The detail of one run in History: its header (what it did, when, how it was started,
// from where, how much it moved), the undo buttons and Forget, and every operation but
// folder creations as rows of `RunOpsModel`.
//
// Made with the run's id (`runId`); it reads the run and its operations once, on the
// task runner, and shows them when they come (`loaded`). History makes a new detail
// whenever the journal changes, so it never reads again itself. Main thread only.

#include "journal/JournalRecords.h"
#include "model/LatestOnly.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace sorv::app {

class AppModel;

/// A run's operations, folder creations left out, in the journal's order. The texts of
/// a row are made when it is drawn.
class RunOpsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A run detail makes its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        OpIdRole = Qt::UserRole + 1,
        ItemRole,
        NameRole,
        SymbolRole,
        DangerRole,
        DescriptionRole,
        ErrorRole,
        StateLabelRole,
        CanPutBackRole
    };
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_ops.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    /// The run's operations as the journal gave them; folder creations are dropped here.
    void setOps(std::vector<OpRecord> ops);
    const std::vector<OpRecord>& ops() const { return m_ops; }

  signals:
    void countChanged();

  private:
    std::vector<OpRecord> m_ops;
};

class RunDetailScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT

    /// The run shown; set once by whoever makes the detail.
    Q_PROPERTY(QString runId READ runId WRITE setRunId NOTIFY runChanged)
    /// The run and its operations have been read (`exists` says whether the run was there).
    Q_PROPERTY(bool loaded READ loaded NOTIFY runChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY runChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY runChanged)
    /// The stored status text, for the badge.
    Q_PROPERTY(QString status READ status NOTIFY runChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY runChanged)
    /// "<start> · <trigger> · <source>".
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY runChanged)
    /// "<bytes> moved"; empty when nothing was.
    Q_PROPERTY(QString bytesLine READ bytesLine NOTIFY runChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY runChanged)
    Q_PROPERTY(bool partlyUndone READ partlyUndone NOTIFY runChanged)
    Q_PROPERTY(sorv::app::RunOpsModel* ops READ ops CONSTANT)

  public:
    explicit RunDetailScreen(QObject* parent = nullptr);
    explicit RunDetailScreen(AppModel& model, QObject* parent = nullptr);

    QString runId() const { return m_runID; }
    void setRunId(const QString& id);
    bool loaded() const { return m_loaded; }
    bool exists() const { return m_run.has_value(); }
    QString profileName() const;
    QString status() const;
    QString summary() const;
    QString detailLine() const;
    QString bytesLine() const;
    bool canUndo() const { return m_run && m_run->canUndo(); }
    bool partlyUndone() const { return m_run && m_run->status == RunStatus::partlyUndone; }
    RunOpsModel* ops() { return &m_ops; }
    const std::optional<RunRecord>& run() const { return m_run; }

    /// Undoes the whole run.
    Q_INVOKABLE void undoAll();
    /// Puts back what is left, under new names where the old place is taken.
    Q_INVOKABLE void putBackRest();
    /// Puts one item back.
    Q_INVOKABLE void putBack(const QString& item);
    /// Forgets the record (files are not touched); History then drops the detail.
    Q_INVOKABLE void forget();

  signals:
    void runChanged();

  private:
    AppModel& m_model;
    QString m_runID;
    bool m_loaded = false;
    std::optional<RunRecord> m_run;
    RunOpsModel m_ops;
    LatestOnly m_reads;
    LatestOnly m_forgets;
};

} // namespace sorv::app
