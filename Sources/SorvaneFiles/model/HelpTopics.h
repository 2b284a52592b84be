#pragma once
// The help screen's topics: a fixed table compiled into the app (nothing is read from
// files or the network), and the list model the help screen shows it through.
//
// A topic's text separates lines by a line feed and paragraphs by an empty line. Titles
// are unique; a topic is found by its title.

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace sorv::app {

struct HelpTopic {
    QString title;
    QString symbol;
    QString text;

    bool operator==(const HelpTopic&) const = default;
};

namespace HelpContent {
/// Every topic, in the order the help screen lists them.
const std::vector<HelpTopic>& topics();
/// The topic with that title.
std::optional<HelpTopic> topic(const QString& title);
/// The topic that explains file permissions, where a folder the app could not open is
/// explained (Linux keeps no per-app list of allowed folders).
inline constexpr const char* kPermissionsTitle = "Folder permissions";
} // namespace HelpContent

/// The table as rows for QML, with the roles `title`, `symbol` and `text`.
class HelpTopicList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count CONSTANT)

  public:
    enum Role { titleRole = Qt::UserRole + 1, symbolRole, textRole };

    explicit HelpTopicList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    /// The row of the topic with that title; -1 for none.
    Q_INVOKABLE int indexOf(const QString& title) const;
    /// The title of the topic in that row; empty for none.
    Q_INVOKABLE QString titleAt(int row) const;
    /// The topic's fields by title ({title, symbol, text}); empty for none.
    Q_INVOKABLE QVariantMap topic(const QString& title) const;
};

} // namespace sorv::app
