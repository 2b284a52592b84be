#pragma once
// The items a finished run names one by one, as a list for the run sheet: a tidy's items
// that could not be moved (the first `kTidyLimit`), or an undo's items that need the
// user's attention (all of them, however many). Each row is the item's file name and
// the message, both ready to show (through the display helper). Filled once when the
// run ends; main thread only.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorv::app {

class RunStateProblems : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A run fills its problems")

  public:
    enum Role { NameRole = Qt::UserRole + 1, MessageRole, PathRole };
    static constexpr int kTidyLimit = 50;

    struct Entry {
        QString path;
        QString message;
    };

    using QAbstractListModel::QAbstractListModel;

    void fill(std::vector<Entry> entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    std::vector<Entry> m_entries;
};

} // namespace sorv::app
