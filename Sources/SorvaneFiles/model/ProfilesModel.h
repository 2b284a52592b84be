#pragma once
// The folder setups in stored order, as a list for QML: the sidebar's rows and whatever
// else lists setups. The app model owns it and is its only writer; views read rows
// through typed roles and never see a storage encoding (no dates as numbers, no
// bookmark bytes). A whole setup travels through QML opaquely as `profileJson`.
//
// A saved setup changes its one row, an added one inserts a row, a removed one removes
// its row, a reorder moves rows, and a reread of the store works out those same steps
// from the ids. Main thread only.

#include <QtQml/qqmlregistration.h>

#include "model/KeyedListModel.h"

#include "model/Profile.h"

namespace sorv::app {

/// A setup as the JSON object it is stored as, on one line; empty when it cannot be
/// written (a text in it is not valid UTF-8).
QString profileJson(const Profile& profile);

class ProfilesModel : public KeyedListModel<Profile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app model keeps the list of setups")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        ProfileIdRole = Qt::UserRole + 1,
        NameRole,            ///< the setup's name as stored (show it through `Fmt.shown`)
        SourcePathRole,      ///< as stored, "~" not expanded
        DestinationPathRole, ///< empty when items stay in the source folder
        SymbolRole,          ///< "bolt.circle.fill" while it tidies by itself, else "folder.fill"
        LastRunRole,         ///< QDateTime, invalid when never tidied
        WatchesRole,         ///< watches its folder or has a schedule
        ProfileJsonRole,     ///< the stored JSON of the whole setup
    };
    Q_ENUM(Role)

    explicit ProfilesModel(QObject* parent = nullptr) : KeyedListModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    const std::vector<Profile>& profiles() const { return records(); }
    /// Moves the setups at `from` as one block to `to` (counted before the move), one
    /// moved row each.
    void moveBlock(const QList<int>& from, int to);
    /// Automatic tidying paused for the whole app: every row's symbol says so.
    void setAutomationPaused(bool paused);

  signals:
    void countChanged();

  protected:
    QList<int> changeableRoles() const override;
    void rowCountChanged() override { emit countChanged(); }

  private:
    bool m_paused = false;
};

} // namespace sorv::app
