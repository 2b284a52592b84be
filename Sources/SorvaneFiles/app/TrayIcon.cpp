#include "app/TrayIcon.h"

#include "model/AppModel.h"
#include "ports/Workspace.h"
#include "theme/Appearance.h"
#include "theme/MenuBarIcon.h"

namespace sorv::app {

TrayIcon::TrayIcon(AppModel& model, Appearance& appearance, Workspace& workspace, QObject* parent)
    : QObject(parent), m_model(model), m_appearance(appearance) {
    connect(&m_model, &AppModel::automationPausedChanged, this, &TrayIcon::refresh);
    connect(&m_appearance, &Appearance::darkChanged, this, &TrayIcon::refresh);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [&workspace](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    workspace.showMainWindow();
            });
    refresh();
    m_icon.show();
}

void TrayIcon::refresh() {
    // The panel usually follows the desktop's scheme; the mark must stand out on it.
    const auto made = menubar::make(m_model.automationPaused(), m_appearance.dark());
    m_icon.setIcon(made.icon);
    m_icon.setToolTip(made.text);
}

} // namespace sorv::app
