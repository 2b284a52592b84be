/*
 * Supplies the cell values of the two History lists from the records that `KeyedRows` holds. Each
 * `data` call checks the index, looks up the row and formats the one role asked for, so no
 * finished text is stored. The names QML uses for the roles come from `roleNames`, which has to
 * stay in step with the enum and the switch.
 */
#include "viewmodels/HistoryLists.h"

#include "model/Formatting.h"

#include "values/PathText.h"

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
QString folderOf(const std::string& path) {
    return fmt::tilde(q(path::deletingLastComponent(path)));
}
const QString kDot = QStringLiteral(" · ");
} // namespace

QString RunListModel::detailLine(const RunRecord& run) {
    return fmt::relativeDateTime(run.started) + kDot + q(std::string(label(run.trigger)));
}

QVariant RunListModel::data(const QModelIndex& index, int role) const {
    // An invalid or outdated index gives an empty value; the row lookup below has no bounds check
    // of its own.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RunRecord& run = rows()[static_cast<size_t>(index.row())];
    switch (role) {
    case RunIdRole:
        return q(run.id);
    case ProfileNameRole:
        return q(run.profileName);
    case StatusRole:
        return q(std::string(raw(run.status)));
    case SummaryRole:
        return q(run.summary());
    case DetailRole:
        return detailLine(run);
    default:
        return {};
    }
}

QHash<int, QByteArray> RunListModel::roleNames() const {
    return {{RunIdRole, "runId"},
            {ProfileNameRole, "profileName"},
            {StatusRole, "status"},
            {SummaryRole, "summary"},
            {DetailRole, "detail"}};
}

// The folder comes from the item's present place, not its source, and is named only when the item
// was found there.
QString SearchResultsModel::nowText(const SearchHit& hit) {
    return hit.exists ? QStringLiteral("Now in ") + folderOf(hit.found.nowAt)
                      : QStringLiteral("Now: not found (moved or deleted outside Sorvane File)");
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SearchHit& hit = rows()[static_cast<size_t>(index.row())];
    const OpRecord& op = hit.found.op;
    switch (role) {
    case OpIdRole:
        // The explicit `qint64` gives `QVariant` the same type on every platform, whichever
        // integer type `std::int64_t` is there.
        return QVariant::fromValue<qint64>(op.id);
    case RunIdRole:
        return q(hit.found.run.id);
    case ItemRole:
        return q(op.item);
    case NameRole:
        // The name is the one before the operation, so a renamed file is listed under its old
        // name; `NowAtRole` has the present path.
        return q(path::lastComponent(op.src));
    case WasInRole:
        return QStringLiteral("Was in ") + folderOf(op.src);
    case NowTextRole:
        return nowText(hit);
    case FoundRole:
        return hit.exists;
    case NowAtRole:
        return q(hit.found.nowAt);
    case DetailRole:
        return fmt::relativeDateTime(hit.found.run.started) + kDot + q(hit.found.run.profileName);
    case CanPutBackRole:
        // Depends on the operation's state alone, so a hit whose item was not found can still give
        // true.
        return op.state != OpState::undone;
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const {
    return {{OpIdRole, "opId"},     {RunIdRole, "runId"},          {ItemRole, "item"},   {NameRole, "name"},
            {WasInRole, "wasIn"},   {NowTextRole, "nowText"},      {FoundRole, "found"}, {NowAtRole, "nowAt"},
            {DetailRole, "detail"}, {CanPutBackRole, "canPutBack"}};
}

} // namespace sorv::app
