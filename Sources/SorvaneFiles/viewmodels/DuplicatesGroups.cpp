#include "viewmodels/DuplicatesGroups.h"

#include "model/Formatting.h"

#include "model/Plan.h"
#include "values/PathText.h"
#include "values/TextKey.h"

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void DuplicateGroupsModel::setGroups(std::vector<DuplicateGroup> groups, std::string folder) {
    const int before = rowCount();
    beginResetModel();
    m_groups = std::move(groups);
    m_folder = std::move(folder);
    m_rows.clear();
    m_firstRow.clear();
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g) {
        m_firstRow.push_back(static_cast<int>(m_rows.size()));
        m_rows.push_back({g, -1});
        for (int f = 0; f < static_cast<int>(m_groups[g].files.size()); ++f)
            m_rows.push_back({g, f});
    }
    endResetModel();
    if (before != rowCount()) emit countChanged();
}

void DuplicateGroupsModel::choose(int group, int file) {
    if (group < 0 || group >= static_cast<int>(m_groups.size())) return;
    DuplicateGroup& g = m_groups[static_cast<size_t>(group)];
    if (file < 0 || file >= static_cast<int>(g.files.size()) || file == g.keep) return;
    const int first = m_firstRow[static_cast<size_t>(group)];
    const int old = g.keep;
    g.keep = file;
    for (int changed : {old, file})
        if (changed >= 0 && changed < static_cast<int>(g.files.size()))
            emit dataChanged(index(first + 1 + changed), index(first + 1 + changed), {KeptRole});
}

QVariant DuplicateGroupsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RowRef ref = m_rows[static_cast<size_t>(index.row())];
    const DuplicateGroup& group = m_groups[static_cast<size_t>(ref.group)];
    const bool header = ref.file < 0;
    switch (role) {
    case IsHeaderRole:
        return header;
    case GroupRole:
        return ref.group;
    case FileRole:
        return ref.file;
    case CaptionRole:
        if (!header) return QString();
        return q(Plural::of(static_cast<long long>(group.files.size()), "copy", "copies")) +
               QStringLiteral(" · ") + fmt::bytesFileStyle(group.size) + QStringLiteral(" each");
    default:
        break;
    }
    if (header) return {};
    const FileItem& file = group.files[static_cast<size_t>(ref.file)];
    switch (role) {
    case NameRole:
        return q(file.name);
    case PlaceRole:
        return q(
            Planner::display(path::deletingLastComponent(file.url), m_folder.empty() ? file.url : m_folder));
    case DateRole:
        return file.dateCreated ? fmt::relativeDateTime(*file.dateCreated) : QString();
    case KeptRole:
        return ref.file == group.keep;
    default:
        return {};
    }
}

QHash<int, QByteArray> DuplicateGroupsModel::roleNames() const {
    return {{IsHeaderRole, "isHeader"}, {GroupRole, "group"}, {FileRole, "file"}, {CaptionRole, "caption"},
            {NameRole, "name"},         {PlaceRole, "place"}, {DateRole, "date"}, {KeptRole, "kept"}};
}

} // namespace sorv::app
