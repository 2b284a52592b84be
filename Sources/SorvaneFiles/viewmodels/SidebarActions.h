#pragma once
// What the sidebar and the welcome view do: the folder rows' "Tidied …" line, their menu
// (Preview, Show in File Manager, Remove Folder Setup), reordering by drag, "Add
// Folder…" and the welcome view's buttons. The rows themselves are the app model's list
// of setups; the selection is the app model's. Main thread only.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorv::app {

class AppModel;

class SidebarActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit SidebarActions(QObject* parent = nullptr);
    explicit SidebarActions(AppModel& model, QObject* parent = nullptr);

    /// "Tidied " and the date; empty for a setup never tidied.
    Q_INVOKABLE static QString tidiedLine(const QDateTime& lastRun);
    /// The offset the app model's `move` takes for a row dragged from `from` and dropped
    /// so that it ends up at `to` (both rows of the list as it was).
    static int moveOffset(int from, int to);

    Q_INVOKABLE void preview(const QString& profileId);
    Q_INVOKABLE void reveal(const QString& profileId);
    Q_INVOKABLE void remove(const QString& profileId);
    Q_INVOKABLE void moveRow(int from, int to);
    /// "Add Folder…" and "Choose a Folder…": asks for a folder, adds and previews it.
    Q_INVOKABLE void addFolder();
    /// The welcome view's "Add Downloads" and "Add Desktop": that folder of the home folder.
    Q_INVOKABLE void addHomeFolder(const QString& name);
    Q_INVOKABLE void makeDemo();

  private:
    AppModel& m_model;
};

} // namespace sorv::app
