pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The settings window: one window, brought forward when asked for again.
ApplicationWindow {
    id: root

    objectName: "settings"
    title: "Settings"
    width: 600
    height: 440
    minimumWidth: 480
    minimumHeight: 320
    palette.highlight: Theme.accent

    onClosing: (close) => {
        close.accepted = false
        root.hide()
    }

    // The desktop's Close key (Ctrl+W) closes the window as its title bar's button does.
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: root.close()
    }

    SettingsView {
        anchors.fill: parent
    }
}
