/*
 * Keeps the entries in a flat list that fill replaces as a whole, and hands them to QML by role
 * name, with the path's last part as the name.
 */
#include "model/RunStateProblems.h"

#include "model/Formatting.h"

#include "values/PathText.h"

namespace sorv::app {

void RunStateProblems::fill(std::vector<Entry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

// Rows have no children, so a valid parent has zero.
int RunStateProblems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant RunStateProblems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& e = m_entries[static_cast<size_t>(index.row())];
    switch (role) {
    case NameRole:
        return fmt::shown(QString::fromStdString(path::lastComponent(e.path.toStdString())));
    case MessageRole:
        return fmt::shown(e.message);
    // The path goes out whole and without the display helper.
    case PathRole:
        return e.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> RunStateProblems::roleNames() const {
    return {{NameRole, "name"}, {MessageRole, "message"}, {PathRole, "path"}};
}

} // namespace sorv::app
