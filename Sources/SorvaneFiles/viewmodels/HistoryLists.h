#pragma once
// The History screen's two lists: the latest runs and the search hits. Each is replaced
// whole by a fresh read, but applied in place: rows that went are removed, new ones
// inserted, changed ones announced with `dataChanged`, so the selection and the scroll
// position survive a reload. Texts are made when a row is drawn. Main thread only.

#include "journal/JournalRecords.h"
#include "journal/Store.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorv::app {

/// A list of rows with a key each, replaced in place. `KeyOf` gives a row's key.
template <class Row, class KeyOf> class KeyedRows : public QAbstractListModel {
  public:
    explicit KeyedRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    const std::vector<Row>& rows() const { return m_rows; }

    /// Makes the list `next`. Rows keep their identity by key; when the kept rows come in
    /// another order the list is reset instead.
    void replace(std::vector<Row> next) {
        const int before = static_cast<int>(m_rows.size());
        std::unordered_map<decltype(KeyOf{}(next.front())), int> wanted;
        for (int i = 0; i < static_cast<int>(next.size()); ++i)
            wanted.emplace(KeyOf{}(next[i]), i);
        // The kept rows must keep their order, else there is no in-place form.
        int last = -1;
        bool ordered = true;
        for (const Row& row : m_rows) {
            const auto it = wanted.find(KeyOf{}(row));
            if (it == wanted.end()) continue;
            if (it->second < last) ordered = false;
            last = it->second;
        }
        if (!ordered) {
            beginResetModel();
            m_rows = std::move(next);
            endResetModel();
            announceCount(before);
            return;
        }
        for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0;) {
            if (wanted.count(KeyOf{}(m_rows[i]))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.count(KeyOf{}(m_rows[first - 1])))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }
        // What is left is a subsequence of `next`: insert the new rows around it.
        for (int i = 0; i < static_cast<int>(next.size()); ++i) {
            if (i < static_cast<int>(m_rows.size()) && KeyOf{}(m_rows[i]) == KeyOf{}(next[i])) {
                if (!(m_rows[i] == next[i])) {
                    m_rows[i] = std::move(next[i]);
                    emit dataChanged(index(i), index(i));
                }
                continue;
            }
            beginInsertRows({}, i, i);
            m_rows.insert(m_rows.begin() + i, std::move(next[i]));
            endInsertRows();
        }
        announceCount(before);
    }

  protected:
    virtual void countChangedFrom(int) {}

  private:
    void announceCount(int before) {
        if (before != static_cast<int>(m_rows.size())) countChangedFrom(before);
    }
    std::vector<Row> m_rows;
};

struct RunKey {
    std::string operator()(const RunRecord& run) const { return run.id; }
};

/// The latest runs, newest first.
class RunListModel : public KeyedRows<RunRecord, RunKey> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The History screen makes its lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role { RunIdRole = Qt::UserRole + 1, ProfileNameRole, StatusRole, SummaryRole, DetailRole };
    using KeyedRows::KeyedRows;

    int count() const { return rowCount(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    /// "<start date> · <trigger>".
    static QString detailLine(const RunRecord& run);

  signals:
    void countChanged();

  protected:
    void countChangedFrom(int) override { emit countChanged(); }
};

/// A search hit and whether its item was found where the journal says it is now.
struct SearchHit {
    Store::Found found;
    bool exists = false;
    bool operator==(const SearchHit&) const = default;
};

struct HitKey {
    std::int64_t operator()(const SearchHit& hit) const { return hit.found.op.id; }
};

/// The search hits, newest operation first.
class SearchResultsModel : public KeyedRows<SearchHit, HitKey> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The History screen makes its lists")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        OpIdRole = Qt::UserRole + 1,
        RunIdRole,
        ItemRole,
        NameRole,
        WasInRole,
        NowTextRole,
        FoundRole,
        NowAtRole,
        DetailRole,
        CanPutBackRole
    };
    using KeyedRows::KeyedRows;

    int count() const { return rowCount(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    /// "Now in <folder>" or the not-found line.
    static QString nowText(const SearchHit& hit);

  signals:
    void countChanged();

  protected:
    void countChangedFrom(int) override { emit countChanged(); }
};

} // namespace sorv::app
