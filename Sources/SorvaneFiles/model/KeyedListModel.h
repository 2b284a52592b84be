#pragma once
// A list model over records that carry their identity in `id`, changed only as the least
// the list allows: `assign` works out from the ids which rows go, which come, which move
// and which change, and announces each as one row; a record equal to its listed copy
// announces nothing. Subclasses give the roles (`data`, `roleNames`) and which of them a
// change touches. Main thread only.

#include <QAbstractListModel>

#include <algorithm>
#include <optional>
#include <vector>

namespace sorv::app {

template <typename Record> class KeyedListModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const std::vector<Record>& records() const { return m_rows; }

    template <typename Id> std::optional<int> rowOf(const Id& id) const {
        const auto it =
            std::find_if(m_rows.begin(), m_rows.end(), [&](const Record& r) { return r.id == id; });
        if (it == m_rows.end()) return std::nullopt;
        return int(it - m_rows.begin());
    }

    /// Becomes `wanted`, in rows removed, inserted, moved and changed by id.
    void assign(std::vector<Record> wanted) {
        const int before = int(m_rows.size());
        const auto wantedAt = [&](const auto& id) {
            return int(
                std::find_if(wanted.begin(), wanted.end(), [&](const Record& r) { return r.id == id; }) -
                wanted.begin());
        };
        for (int row = int(m_rows.size()) - 1; row >= 0; --row)
            if (wantedAt(m_rows[size_t(row)].id) == int(wanted.size())) eraseRow(row);
        for (int i = 0; i < int(wanted.size()); ++i) {
            const Record& r = wanted[size_t(i)];
            const auto row = rowOf(r.id);
            if (!row) {
                insertRow(i, r);
                continue;
            }
            if (*row != i) {
                // When the row here is the one that moved away (the one after it is the one
                // wanted here), moving it to its own place is one step where moving every
                // later row up would be many.
                if (i + 1 < int(m_rows.size()) && m_rows[size_t(i) + 1].id == r.id)
                    moveRow(i, std::min(wantedAt(m_rows[size_t(i)].id), int(m_rows.size()) - 1));
                else
                    moveRow(*row, i);
            }
            changeRow(i, r);
        }
        if (int(m_rows.size()) != before) rowCountChanged();
    }

    /// Replaces the record of the same id (its one row) or appends it.
    void upsert(const Record& record) {
        if (const auto row = rowOf(record.id)) {
            changeRow(*row, record);
            return;
        }
        insertRow(int(m_rows.size()), record);
        rowCountChanged();
    }

    template <typename Id> void removeId(const Id& id) {
        if (const auto row = rowOf(id)) {
            eraseRow(*row);
            rowCountChanged();
        }
    }

  protected:
    /// The roles a change of a record may touch.
    virtual QList<int> changeableRoles() const = 0;
    /// Called after a change of the number of rows (for a `count` property).
    virtual void rowCountChanged() {}

    const Record& at(const QModelIndex& index) const { return m_rows[size_t(index.row())]; }

    void changeRow(int row, const Record& record) {
        Record& listed = m_rows[size_t(row)];
        if (listed == record) return;
        listed = record;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, changeableRoles());
    }

    void moveRow(int from, int to) {
        if (from == to) return;
        // Qt counts the destination before the move: one past the target when moving down.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        Record moved = std::move(m_rows[size_t(from)]);
        m_rows.erase(m_rows.begin() + from);
        m_rows.insert(m_rows.begin() + to, std::move(moved));
        endMoveRows();
    }

  private:
    void insertRow(int row, const Record& record) {
        beginInsertRows({}, row, row);
        m_rows.insert(m_rows.begin() + row, record);
        endInsertRows();
    }
    void eraseRow(int row) {
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }

    std::vector<Record> m_rows;
};

} // namespace sorv::app
