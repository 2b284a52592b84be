pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The main window: one window, hidden (not destroyed) when closed, with the menu bar
// that carries the app's commands.
ApplicationWindow {
    id: root

    objectName: "main"
    title: "Sorvane File"
    width: 1100
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    palette.highlight: Theme.accent

    onClosing: (close) => {
        close.accepted = false
        root.hide()
    }

    MenuCommands {
        id: commands
    }

    menuBar: MainMenuBar {
        commands: commands
        focusItem: root.activeFocusItem
    }

    ContentView {
        anchors.fill: parent
        commands: commands
    }
}
