#pragma once
// The items of an open preview's plan as a list for QML, in plan order. It shows the
// plan its preview holds (no copy of its own); switching an item on or off (`include`)
// changes that plan in place and announces only that row. Main thread only.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

namespace sorv {
struct PlanItem;
}

namespace sorv::app {

class PlanItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Plan items belong to a preview")

  public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        KindRole,
        GroupRole,
        LineRole,
        IncludeRole,
        TrashRole,
        DestructiveRole,
        NoteRole,
        SizeRole,
        RuleNameRole,
    };

    explicit PlanItemsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    /// Shows `items` (owned by the caller, who keeps them alive and unmoved while shown),
    /// with folders written relative to `root`.
    void show(std::vector<PlanItem>* items, std::string root);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void setInclude(int row, bool include);
    /// How many items are switched on; kept up to date as they are switched.
    int includedCount() const { return m_included; }

  signals:
    /// An item was switched on or off.
    void includeChanged();

  private:
    std::vector<PlanItem>* m_items = nullptr;
    std::string m_root;
    int m_included = 0;
};

} // namespace sorv::app
