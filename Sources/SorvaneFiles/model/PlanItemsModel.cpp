/*
 * Turns the preview's plan into one flat vector of rows, each just a kind and an index, and lets
 * data() look up names, counts and flags in the preview when a view asks. rebuild() fills the
 * vector for a new preview or plan; collapsing and showing more then splice rows in or out below a
 * header. Switching goes round by the preview: setInclude() forwards the request, and the
 * preview's includesChanged signal comes back to be turned into dataChanged ranges. Those ranges
 * are computed from the header positions kept by reindex(), which therefore has to follow each
 * splice.
 */
#include "model/PlanItemsModel.h"

#include "model/Formatting.h"
#include "model/PreviewState.h"

#include "model/FileKind.h"
#include "model/Plan.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>

namespace sorv::app {

namespace {
QString q(const std::string& text) {
    return QString::fromStdString(text);
}
// A string_view need not end in a NUL, so the length is passed along with the pointer.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
QString shown(const std::string& text) {
    return fmt::shown(q(text));
}
// What a row answers for a role that does not concern its kind: delegates read every
// role of every row.
QVariant blank(int role) {
    switch (role) {
    case PlanItemsModel::NoteDangerRole:
    case PlanItemsModel::IncludeRole:
    case PlanItemsModel::DestructiveRole:
    case PlanItemsModel::ExpandedRole:
        return false;
    case PlanItemsModel::ItemIndexRole:
    case PlanItemsModel::GroupIndexRole:
        return -1;
    default:
        // Own roles start above Qt::UserRole and get an empty string, so a delegate's text binding
        // still receives a string; Qt's built-in roles, such as the display role, get an invalid
        // QVariant.
        return role > Qt::UserRole ? QVariant(QString()) : QVariant();
    }
}
} // namespace

// The leading NUL keeps this key apart from a group that is itself called "left alone", since both
// kinds of key share m_showAll.
QString PlanItemsModel::skippedKey() {
    return QString(QChar(u'\0')) + QStringLiteral("left alone");
}

void PlanItemsModel::setPreview(PreviewState* preview) {
    if (preview == m_preview) return;
    // Without this the old preview, if it lives on, would keep triggering rebuilds and sending
    // item indexes that belong to another plan.
    if (m_preview) disconnect(m_preview, nullptr, this, nullptr);
    m_preview = preview;
    if (m_preview) {
        connect(m_preview, &PreviewState::changed, this, &PlanItemsModel::rebuild);
        connect(m_preview, &PreviewState::includesChanged, this, &PlanItemsModel::includesChanged);
        // QPointer is already null when destroyed() is emitted, so the rows are emptied here
        // without reading the preview. Rows left behind would hold indexes into groups that no
        // longer exist.
        connect(m_preview, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rows.clear();
            m_headerRow.clear();
            m_skippedHeaderRow = -1;
            endResetModel();
        });
    }
    rebuild();
    emit previewChanged();
}

// Works out the rows from the current view state without touching m_rows, so callers run it before
// and after changing that state to learn what to remove and what to insert. A group of 300 items
// gives 300 rows; one of 450 gives 301, the last being the "show more" row. An ItemRow carries the
// item's index in the plan, not its place in the group.
std::vector<PlanItemsModel::Row> PlanItemsModel::groupRows(int group) const {
    const auto& g = m_preview->groups()[static_cast<size_t>(group)];
    std::vector<Row> rows;
    if (m_collapsed.contains(g.name)) return rows;
    const int size = static_cast<int>(g.items.size());
    const bool whole = size <= kRowLimit || m_showAll.contains(g.name);
    const int shownCount = whole ? size : kRowLimit;
    rows.reserve(static_cast<size_t>(shownCount) + 1);
    for (int p = 0; p < shownCount; ++p)
        rows.push_back({ItemRow, g.items[static_cast<size_t>(p)]});
    if (!whole) rows.push_back({MoreRow, group});
    return rows;
}

// The counterpart of groupRows() for the left-alone list: empty while the list is closed, and with
// indexes into the plan's skipped items. Its "show more" row carries -1 instead of a group, which
// is how showMore() and data() tell the two apart.
std::vector<PlanItemsModel::Row> PlanItemsModel::skippedRows() const {
    std::vector<Row> rows;
    if (!m_showSkipped) return rows;
    const int size = m_preview->skippedCount();
    const bool whole = size <= kRowLimit || m_showAll.contains(skippedKey());
    const int shownCount = whole ? size : kRowLimit;
    rows.reserve(static_cast<size_t>(shownCount) + 1);
    for (int i = 0; i < shownCount; ++i)
        rows.push_back({SkippedRow, i});
    if (!whole) rows.push_back({MoreRow, -1});
    return rows;
}

void PlanItemsModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    // A failed preview has no plan and so leaves the list empty. The collapsed and shown-whole
    // names are not cleared, so a group of the same name in the next plan keeps its state.
    if (m_preview && m_preview->hasPlan()) {
        if (!m_preview->warning().isEmpty()) m_rows.push_back({WarningRow, -1});
        for (int g = 0; g < m_preview->groupCount(); ++g) {
            m_rows.push_back({HeaderRow, g});
            const auto rows = groupRows(g);
            m_rows.insert(m_rows.end(), rows.begin(), rows.end());
        }
        if (m_preview->skippedCount() > 0) {
            m_rows.push_back({SkippedHeaderRow, -1});
            const auto rows = skippedRows();
            m_rows.insert(m_rows.end(), rows.begin(), rows.end());
        }
    }
    // Runs before endResetModel() so that the header positions already match when views start
    // reading again.
    reindex();
    endResetModel();
}

// Finds the headers again in one pass over the rows, because a splice shifts those below it. The
// vector is sized by the preview's groups, so the group index in a HeaderRow is a valid place in
// it.
void PlanItemsModel::reindex() {
    m_headerRow.assign(m_preview ? static_cast<size_t>(m_preview->groupCount()) : 0, -1);
    m_skippedHeaderRow = -1;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].kind == HeaderRow)
            m_headerRow[static_cast<size_t>(m_rows[r].index)] = static_cast<int>(r);
        if (m_rows[r].kind == SkippedHeaderRow) m_skippedHeaderRow = static_cast<int>(r);
    }
}

void PlanItemsModel::replaceAfter(int header, int oldCount, std::vector<Row> rows) {
    const int first = header + 1;
    // Qt takes inclusive row ranges, so an empty one cannot be expressed and has to be skipped.
    // With the header at row 5 and 3 old rows, rows 6 to 8 go.
    if (oldCount > 0) {
        beginRemoveRows({}, first, first + oldCount - 1);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + oldCount);
        endRemoveRows();
    }
    if (!rows.empty()) {
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        m_rows.insert(m_rows.begin() + first, rows.begin(), rows.end());
        endInsertRows();
    }
    reindex();
}

void PlanItemsModel::toggleCollapsed(int row) {
    if (row < 0 || row >= rowCount() || m_rows[static_cast<size_t>(row)].kind != HeaderRow) return;
    const int g = m_rows[static_cast<size_t>(row)].index;
    const QString name = m_preview->groups()[static_cast<size_t>(g)].name;
    // The old count has to be taken before the set changes: afterwards groupRows() describes the
    // new state, and the wrong number of rows would be removed.
    const int before = static_cast<int>(groupRows(g).size());
    // remove() returns false when the name was not in the set, which makes this one line the
    // toggle.
    if (!m_collapsed.remove(name)) m_collapsed.insert(name);
    replaceAfter(row, before, groupRows(g));
    // The header keeps its row number, as rows change only below it.
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {ExpandedRole});
}

void PlanItemsModel::showMore(int row) {
    if (row < 0 || row >= rowCount() || m_rows[static_cast<size_t>(row)].kind != MoreRow) return;
    const int g = m_rows[static_cast<size_t>(row)].index;
    // A negative index marks the left-alone list. Its rows are replaced as one block, "show more"
    // row included.
    if (g < 0) {
        const int before = static_cast<int>(skippedRows().size());
        m_showAll.insert(skippedKey());
        replaceAfter(m_skippedHeaderRow, before, skippedRows());
        return;
    }
    const int before = static_cast<int>(groupRows(g).size());
    m_showAll.insert(m_preview->groups()[static_cast<size_t>(g)].name);
    // The first rows stay; the rest come in where the button was.
    const auto rows = groupRows(g);
    // Keeping the first rows spares the view from rebuilding their delegates. With the header at
    // row 5 and 450 items, before is 301, so the button sits at row 306 and is removed; kept is
    // 300, and the remaining 150 items go in as rows 306 to 455.
    const int header = m_headerRow[static_cast<size_t>(g)];
    const int moreRow = header + before;
    beginRemoveRows({}, moreRow, moreRow);
    m_rows.erase(m_rows.begin() + moreRow);
    endRemoveRows();
    const int kept = before - 1;
    if (static_cast<int>(rows.size()) > kept) {
        beginInsertRows({}, header + 1 + kept, header + static_cast<int>(rows.size()));
        m_rows.insert(m_rows.begin() + header + 1 + kept, rows.begin() + kept, rows.end());
        endInsertRows();
    }
    reindex();
}

void PlanItemsModel::toggleSkipped() {
    // There is no such header when nothing was left alone, and the flag then stays as it is.
    if (m_skippedHeaderRow < 0) return;
    const int before = static_cast<int>(skippedRows().size());
    m_showSkipped = !m_showSkipped;
    replaceAfter(m_skippedHeaderRow, before, skippedRows());
    const QModelIndex at = index(m_skippedHeaderRow);
    emit dataChanged(at, at, {ExpandedRole, DetailRole});
    emit showSkippedChanged();
}

// Changes no row itself: the preview flips the flags and its includesChanged signal leads back to
// includesChanged() below, which tells the views. Other kinds of row are ignored.
void PlanItemsModel::setInclude(int row, bool include) {
    if (!m_preview || row < 0 || row >= rowCount()) return;
    const Row& r = m_rows[static_cast<size_t>(row)];
    if (r.kind == ItemRow) m_preview->setItemInclude(r.index, include);
    if (r.kind == HeaderRow) m_preview->setGroupInclude(r.index, include);
}

int PlanItemsModel::itemAt(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    return m_rows[static_cast<size_t>(row)].kind == ItemRow ? m_rows[static_cast<size_t>(row)].index : -1;
}

// Translates plan indexes into rows. Take three items in groups A, B, A, both open and no warning:
// A's header is row 0 with items at rows 1 and 2, B's is row 3 with its item at row 4. The items
// map to rows 1, 4, 2, which sort into the ranges 1 to 2 and 4, while the headers 0, 3, 0 reduce
// to 0 and 3.
void PlanItemsModel::includesChanged(const QList<int>& items) {
    std::vector<int> rows;
    std::vector<int> headers;
    for (int i : items) {
        const int g = m_preview->groupOf(i);
        const int header = m_headerRow[static_cast<size_t>(g)];
        // Noted before the collapsed check, because a closed group's header still shows its count.
        // Comparing with the last entry keeps the list short when a whole group is switched; other
        // repeats are removed further down.
        if (headers.empty() || headers.back() != header) headers.push_back(header);
        const auto& group = m_preview->groups()[static_cast<size_t>(g)];
        if (m_collapsed.contains(group.name)) continue;
        const int place = m_preview->placeInGroup(i);
        const bool whole = group.items.size() <= size_t(kRowLimit) || m_showAll.contains(group.name);
        // An item past the limit has no row of its own yet; computing one would point at the "show
        // more" row or into the next group.
        if (whole || place < kRowLimit) rows.push_back(header + 1 + place);
    }
    std::sort(rows.begin(), rows.end());
    // Joins neighbouring rows into one signal each, so switching a group of 300 shown items sends
    // one range instead of 300 signals.
    for (size_t a = 0; a < rows.size();) {
        size_t b = a;
        while (b + 1 < rows.size() && rows[b + 1] == rows[b] + 1)
            ++b;
        emit dataChanged(index(rows[a]), index(rows[b]), {IncludeRole});
        a = b + 1;
    }
    std::sort(headers.begin(), headers.end());
    headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
    for (int h : headers)
        emit dataChanged(index(h), index(h), {IncludeRole, DetailRole});
}

// A null group stands for the left-alone list, whose title does not say "in" anything.
QString PlanItemsModel::moreTitle(int count, const QString& group) const {
    QString title = QStringLiteral("Show ") + q(Plural::of(count, "more item"));
    if (!group.isNull()) title += QStringLiteral(" in ") + fmt::shown(group);
    return title;
}

int PlanItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// Reads through to the preview on each call, so a flipped flag is seen without updating m_rows. A
// role that a row's kind does not handle breaks out of the switch and ends at blank().
QVariant PlanItemsModel::data(const QModelIndex& at, int role) const {
    if (!m_preview || !m_preview->hasPlan() || !at.isValid() || at.row() >= rowCount()) return {};
    const Row& r = m_rows[static_cast<size_t>(at.row())];
    const Plan& plan = *m_preview->plan();
    if (role == RowKindRole) return r.kind;
    switch (r.kind) {
    case WarningRow:
        if (role == NameRole) return fmt::shown(m_preview->warning());
        break;
    case HeaderRow: {
        const auto& g = m_preview->groups()[static_cast<size_t>(r.index)];
        const int size = static_cast<int>(g.items.size());
        switch (role) {
        case NameRole:
            return fmt::shown(g.name);
        case DetailRole:
            return QStringLiteral("%1 of %2").arg(g.included).arg(size);
        case IncludeRole:
            // True only when the whole group is on; a partly switched group answers false, and its
            // "2 of 3" tells the difference.
            return g.included == size;
        case DestructiveRole:
            return g.destructive > 0;
        case ExpandedRole:
            return !m_collapsed.contains(g.name);
        case GroupIndexRole:
            return r.index;
        default:
            break;
        }
        break;
    }
    case ItemRow: {
        const PlanItem& p = plan.items[static_cast<size_t>(r.index)];
        switch (role) {
        case NameRole:
            return shown(p.item.name);
        case DetailRole:
            return shown(p.describe(plan.root));
        case NoteRole:
            return p.note ? shown(*p.note) : QString();
        case NoteDangerRole:
            return p.replaces.has_value();
        case IncludeRole:
            return p.include;
        case DestructiveRole:
            return p.isDestructive();
        case KindRole:
            return q(raw(p.item.kind));
        case SymbolRole:
            return q(symbol(p.item.kind));
        case PathRole:
            return q(p.item.url);
        case ItemIndexRole:
            return r.index;
        case GroupIndexRole:
            return m_preview->groupOf(r.index);
        default:
            break;
        }
        break;
    }
    case MoreRow: {
        if (role == GroupIndexRole) return r.index;
        if (role != DetailRole) break;
        // The row exists only above the limit, so the difference is positive: 450 items less the
        // 300 shown leaves 150.
        if (r.index < 0) return moreTitle(m_preview->skippedCount() - kRowLimit, QString());
        const auto& g = m_preview->groups()[static_cast<size_t>(r.index)];
        return moreTitle(static_cast<int>(g.items.size()) - kRowLimit, g.name);
    }
    case SkippedHeaderRow:
        if (role == DetailRole) return QStringLiteral("Left alone (%1)").arg(m_preview->skippedCount());
        if (role == ExpandedRole) return m_showSkipped;
        break;
    case SkippedRow: {
        const SkippedItem& s = plan.skipped[static_cast<size_t>(r.index)];
        if (role == NameRole) return shown(std::string(path::lastComponent(s.url)));
        if (role == DetailRole) return shown(s.reason);
        if (role == PathRole) return q(s.url);
        break;
    }
    }
    return blank(role);
}

QHash<int, QByteArray> PlanItemsModel::roleNames() const {
    return {{RowKindRole, "rowKind"},
            {NameRole, "name"},
            {DetailRole, "detail"},
            {NoteRole, "note"},
            {NoteDangerRole, "noteDanger"},
            {IncludeRole, "include"},
            {DestructiveRole, "destructive"},
            {ExpandedRole, "expanded"},
            {KindRole, "kind"},
            {SymbolRole, "symbol"},
            {PathRole, "path"},
            {ItemIndexRole, "itemIndex"},
            {GroupIndexRole, "groupIndex"}};
}

} // namespace sorv::app
