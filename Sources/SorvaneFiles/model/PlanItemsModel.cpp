#include "model/PlanItemsModel.h"

#include "model/Plan.h"

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

void PlanItemsModel::show(std::vector<PlanItem>* items, std::string root) {
    beginResetModel();
    m_items = items;
    m_root = std::move(root);
    m_included = 0;
    if (m_items)
        for (const PlanItem& p : *m_items)
            m_included += p.include ? 1 : 0;
    endResetModel();
}

int PlanItemsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_items) return 0;
    return static_cast<int>(m_items->size());
}

QVariant PlanItemsModel::data(const QModelIndex& index, int role) const {
    if (!m_items || !index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const PlanItem& p = (*m_items)[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return q(p.item.name);
    case PathRole:
        return q(p.item.url);
    case KindRole:
        return q(std::string(raw(p.item.kind)));
    case GroupRole:
        return q(p.group.empty() ? p.ruleName : p.group);
    case LineRole:
        return q(p.describe(m_root));
    case IncludeRole:
        return p.include;
    case TrashRole:
        return p.trash;
    case DestructiveRole:
        return p.isDestructive();
    case NoteRole:
        return p.note ? q(*p.note) : QString();
    case SizeRole:
        return QVariant::fromValue<qint64>(p.item.size);
    case RuleNameRole:
        return q(p.ruleName);
    default:
        return {};
    }
}

bool PlanItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != IncludeRole || !m_items || !index.isValid() || index.row() >= rowCount()) return false;
    PlanItem& p = (*m_items)[static_cast<size_t>(index.row())];
    const bool include = value.toBool();
    if (p.include == include) return true;
    p.include = include;
    m_included += include ? 1 : -1;
    emit dataChanged(index, index, {IncludeRole});
    emit includeChanged();
    return true;
}

Qt::ItemFlags PlanItemsModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

QHash<int, QByteArray> PlanItemsModel::roleNames() const {
    return {{NameRole, "name"},        {PathRole, "path"},
            {KindRole, "kind"},        {GroupRole, "group"},
            {LineRole, "line"},        {IncludeRole, "include"},
            {TrashRole, "trash"},      {DestructiveRole, "destructive"},
            {NoteRole, "note"},        {SizeRole, "size"},
            {RuleNameRole, "ruleName"}};
}

void PlanItemsModel::setInclude(int row, bool include) {
    setData(index(row), include, IncludeRole);
}

} // namespace sorv::app
