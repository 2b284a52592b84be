#pragma once
// The tray icon, the app's control surface while its window is closed: the brand mark,
// faded while automatic tidying is paused, its accessible text as the tooltip, and the
// tray menu. Clicking the icon brings the main window back. Without a tray on the desktop
// it stays hidden and the app is reached by starting it again.
//
// The menu is laid out from `traymenu::items` and rebuilt only when a value it shows
// changes (each rebuild is sent over the bus to the panel). Main thread only.

#include "viewmodels/TrayMenu.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <optional>

namespace sorv::app {

class AppModel;
class Appearance;
class Workspace;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    TrayIcon(AppModel& model, Appearance& appearance, Workspace& workspace, QObject* parent = nullptr);
    QSystemTrayIcon& icon() { return m_icon; }
    QMenu& menu() { return m_menu; }
    /// How many times the menu was laid out.
    int rebuilds() const { return m_rebuilds; }
    /// Does what the item stands for.
    void perform(const traymenu::Item& item);

  private:
    void refresh();
    void refreshMenu();

    AppModel& m_model;
    Appearance& m_appearance;
    Workspace& m_workspace;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    std::optional<traymenu::Values> m_shown;
    int m_rebuilds = 0;
};

} // namespace sorv::app
