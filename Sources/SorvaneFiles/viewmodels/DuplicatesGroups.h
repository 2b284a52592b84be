#pragma once
// The duplicate sets of a search as one flat list: for each set a header row ("3 copies ·
// 12 KB each") followed by one row per file, the file to keep checked. Choosing another
// copy changes only that set's rows. Texts are made when a row is drawn. Main thread only.

#include "automation/Duplicates.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

namespace sorv::app {

class DuplicateGroupsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The duplicates screen makes its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        GroupRole,
        FileRole,
        CaptionRole,
        NameRole,
        PlaceRole,
        DateRole,
        KeptRole
    };
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The sets found in `folder` (the places of the files are written relative to it).
    void setGroups(std::vector<DuplicateGroup> groups, std::string folder);
    const std::vector<DuplicateGroup>& groups() const { return m_groups; }
    const std::string& folder() const { return m_folder; }
    /// Keeps file `file` of set `group`; out-of-range choices are ignored.
    void choose(int group, int file);

  signals:
    void countChanged();

  private:
    struct RowRef {
        int group;
        int file; // -1 for the set's header
    };
    std::vector<DuplicateGroup> m_groups;
    std::string m_folder;
    std::vector<RowRef> m_rows;
    std::vector<int> m_firstRow; // the header row of each set
};

} // namespace sorv::app
