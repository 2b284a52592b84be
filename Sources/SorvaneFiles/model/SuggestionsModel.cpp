/*
 * Turns each RuleSuggestion held by KeyedListModel into the values QML asks for by role,
 * converting its texts to QString.
 */
#include "model/SuggestionsModel.h"

namespace sorv::app {

QVariant SuggestionsModel::data(const QModelIndex& index, int role) const {
    // Rejects an index that is out of range, belongs to another model or has a parent, so at gets
    // only a row of this list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const RuleSuggestion& s = at(index);
    switch (role) {
    case SuggestionIdRole:
        return QString::fromStdString(s.id.text());
    case ProfileIdRole:
        return QString::fromStdString(s.profileID.text());
    case Qt::DisplayRole:
    case SummaryRole:
        return QString::fromStdString(s.summary());
    case ExamplesRole: {
        QStringList names;
        for (const std::string& e : s.examples)
            names.append(QString::fromStdString(e));
        return names;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> SuggestionsModel::roleNames() const {
    return {{SuggestionIdRole, "suggestionId"},
            {ProfileIdRole, "profileId"},
            {SummaryRole, "summary"},
            {ExamplesRole, "examples"}};
}

} // namespace sorv::app
