#pragma once
// The rows of the preview sheet's list, flattened: the plan's warning, then per group a
// header and its items (at most `kRowLimit` until the group is shown whole, then a "show
// more" row), then the header of the items left alone and, while that is open, their
// rows with the same limit. It reads the preview's plan and groups (no copy of its own)
// and keeps the sheet's own view state: collapsed groups and lists shown whole, by name
// (the list of items left alone under `skippedKey()`), which live as long as the sheet.
//
// Updated in place: switching items announces only the rows shown for them plus their
// groups' headers (a whole group: one ranged change and its header); collapsing, showing
// whole and opening the left-alone list insert or remove just those rows. Only a new
// plan (or its failure) resets. Every text role is ready to show: names and paths in it
// pass through the display helper. Main thread only.

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include "model/PreviewState.h"

#include <vector>

namespace sorv::app {

class PlanItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(sorv::app::PreviewState* preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(bool showSkipped READ showSkipped NOTIFY showSkippedChanged)

  public:
    enum RowKind { WarningRow, HeaderRow, ItemRow, MoreRow, SkippedHeaderRow, SkippedRow };
    Q_ENUM(RowKind)

    enum Role {
        RowKindRole = Qt::UserRole + 1,
        NameRole,        // group, item or file name; the warning's text
        DetailRole,      // "2 of 3"; the destination; the reason; the button's title; "Left alone (n)"
        NoteRole,        // the item's note, or empty
        NoteDangerRole,  // the note tells of an item replaced
        IncludeRole,     // the item is switched on; the whole group is
        DestructiveRole, // the item goes to the Trash or replaces one; some of the group's do
        ExpandedRole,    // a group's rows show; the left-alone rows show
        KindRole,        // the item's kind, by its stored name
        SymbolRole,      // the item kind's symbol
        PathRole,        // the item's path (raw, for commands)
        ItemIndexRole,   // the item's place in the plan; -1 for other rows
        GroupIndexRole,  // the row's group; -1 outside groups
    };

    /// The rows a group or the left-alone list shows until asked for all.
    static constexpr int kRowLimit = 300;
    /// The key of the left-alone list among the names shown whole.
    static QString skippedKey();

    explicit PlanItemsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    PreviewState* preview() const { return m_preview; }
    void setPreview(PreviewState* preview);
    bool showSkipped() const { return m_showSkipped; }
    bool isCollapsed(const QString& group) const { return m_collapsed.contains(group); }
    bool showsAll(const QString& key) const { return m_showAll.contains(key); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// A header's collapse button.
    Q_INVOKABLE void toggleCollapsed(int row);
    /// A "show more" row's button.
    Q_INVOKABLE void showMore(int row);
    /// The left-alone header's button.
    Q_INVOKABLE void toggleSkipped();
    /// An item's switch, or a header's switch for its whole group.
    Q_INVOKABLE void setInclude(int row, bool include);
    /// The row's item in the plan, -1 unless an item row.
    Q_INVOKABLE int itemAt(int row) const;

  signals:
    void previewChanged();
    void showSkippedChanged();

  private:
    struct Row {
        RowKind kind;
        int index; // the group (header, more), item (item) or skipped item (skipped)
    };

    void rebuild();
    void includesChanged(const QList<int>& items);
    // The rows a group shows under its header, "show more" included.
    std::vector<Row> groupRows(int group) const;
    std::vector<Row> skippedRows() const;
    // Replaces the `oldCount` rows after `header` by `rows`, as removals and insertions.
    void replaceAfter(int header, int oldCount, std::vector<Row> rows);
    void reindex();
    QString moreTitle(int count, const QString& group) const;

    QPointer<PreviewState> m_preview;
    std::vector<Row> m_rows;
    std::vector<int> m_headerRow; // per group
    int m_skippedHeaderRow = -1;
    QSet<QString> m_collapsed;
    QSet<QString> m_showAll;
    bool m_showSkipped = false;
};

} // namespace sorv::app
