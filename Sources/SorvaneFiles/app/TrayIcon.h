#pragma once
// The tray icon, the app's control surface while its window is closed: the brand mark,
// faded while automatic tidying is paused, its accessible text as the tooltip. Clicking
// it brings the main window back. Without a tray on the desktop it stays hidden and the
// app is reached by starting it again. Main thread only.

#include <QObject>
#include <QSystemTrayIcon>

namespace sorv::app {

class AppModel;
class Appearance;
class Workspace;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    TrayIcon(AppModel& model, Appearance& appearance, Workspace& workspace, QObject* parent = nullptr);
    QSystemTrayIcon& icon() { return m_icon; }

  private:
    void refresh();

    AppModel& m_model;
    Appearance& m_appearance;
    QSystemTrayIcon m_icon;
};

} // namespace sorv::app
