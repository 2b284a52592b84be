/*
 * Turns the model's state into the tray icon and its menu, and turns menu choices back into calls
 * on the model and the workspace. Model and appearance signals feed two paths: one redraws the
 * icon and its tooltip, the other takes a snapshot of the values the menu shows and lays the menu
 * out again only when that snapshot differs from the last one. Each clickable row carries a copy
 * of its item to `perform`, where the item's argument names the setup, run or address to act on.
 */
#include "app/TrayIcon.h"

#include "model/AppModel.h"
#include "ports/Workspace.h"
#include "theme/Appearance.h"
#include "theme/MenuBarIcon.h"

#include <QCoreApplication>

namespace sorv::app {

namespace {
// "&" marks a menu's keyboard letter: a setup called "Bills & Receipts" must keep it.
QString menuText(QString text) {
    // Qt draws a doubled ampersand as a single one, so "Bills && Receipts" reads as "Bills &
    // Receipts".
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

TrayIcon::TrayIcon(AppModel& model, Appearance& appearance, Workspace& workspace, QObject* parent)
    : QObject(parent), m_model(model), m_appearance(appearance), m_workspace(workspace) {
    connect(&m_model, &AppModel::automationPausedChanged, this, &TrayIcon::refresh);
    connect(&m_appearance, &Appearance::darkChanged, this, &TrayIcon::refresh);
    // One change in the model may raise several of these signals; `refreshMenu` compares values
    // first, so the extra calls cost no rebuild.
    for (auto signal :
         {&AppModel::automationPausedChanged, &AppModel::lastUndoableChanged, &AppModel::profilesChanged,
          &AppModel::weekSummaryChanged, &AppModel::lastResultChanged, &AppModel::updateChanged})
        connect(&m_model, signal, this, &TrayIcon::refreshMenu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_workspace.showMainWindow();
    });
    // The signals report later changes only, so both parts are filled once by hand before the icon
    // is shown.
    refresh();
    refreshMenu();
    m_icon.setContextMenu(&m_menu);
    m_icon.show();
}

void TrayIcon::refresh() {
    // The panel usually follows the desktop's scheme; the mark must stand out on it.
    const auto made = menubar::make(m_model.automationPaused(), m_appearance.dark());
    m_icon.setIcon(made.icon);
    m_icon.setToolTip(made.text);
}

void TrayIcon::refreshMenu() {
    traymenu::Values values = traymenu::valuesOf(m_model);
    // `m_shown` starts without a value, which equals no snapshot, so the first call lays the menu
    // out.
    if (m_shown == values) return;
    m_shown = values;
    ++m_rebuilds;
    m_menu.clear();
    for (const traymenu::Item& item : traymenu::items(values)) {
        if (item.kind == traymenu::Kind::separator) {
            m_menu.addSeparator();
            continue;
        }
        QAction* action = m_menu.addAction(menuText(item.text));
        action->setEnabled(item.kind != traymenu::Kind::text);
        if (item.kind == traymenu::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (item.action == traymenu::Action::quit) action->setShortcut(QKeySequence::Quit);
        // Later: acting may change the menu, which must not delete the item being chosen.
        connect(
            action, &QAction::triggered, this, [this, item] { perform(item); }, Qt::QueuedConnection);
    }
}

void TrayIcon::perform(const traymenu::Item& item) {
    using traymenu::Action;
    switch (item.action) {
    case Action::none:
        break;
    case Action::openUpdate:
        // Checked again right before it is opened: only ever a web page over https.
        if (traymenu::isOpenableOffer(item.argument))
            m_workspace.openUrl(QUrl(item.argument, QUrl::StrictMode));
        break;
    case Action::preview:
        m_workspace.showMainWindow();
        // The setup is looked up afresh because it may have been deleted since the menu was laid
        // out; then only the window opens.
        if (const auto setup = m_model.profile(item.argument)) {
            m_model.select(AppModel::ProfileSelection, item.argument);
            if (m_model.hasEngine()) m_model.startPreview(*setup, RunTrigger::manual, false, false);
        }
        break;
    case Action::undo:
        if (!item.argument.isEmpty()) m_model.undo(item.argument, {}, false);
        break;
    case Action::togglePause:
        // Flips the model's present state, not the check mark the item was built with.
        m_model.setAutomationPaused(!m_model.automationPaused());
        break;
    case Action::history:
        m_workspace.showMainWindow();
        m_model.select(AppModel::HistorySelection);
        break;
    case Action::open:
        m_workspace.showMainWindow();
        break;
    case Action::quit:
        QCoreApplication::quit();
        break;
    }
}

} // namespace sorv::app
