pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The main window's menus. Each command's logic is in MenuCommands; the keys are bound
// here, window-wide, so they work while the menus are closed.
MenuBar {
    id: root

    required property MenuCommands commands
    // The item with the keyboard focus in the window; the menus take it while open, so
    // Undo and Redo act on the one it had when the Edit menu opened.
    required property Item focusItem
    property Item editorAtOpen: null

    Menu {
        title: qsTr("&File")
        MenuItem {
            action: Action {
                text: "Add Folder…"
                shortcut: "Ctrl+N"
                onTriggered: root.commands.addFolder()
            }
        }
        MenuItem {
            action: Action {
                text: "Settings…"
                shortcut: "Ctrl+,"
                onTriggered: Scenes.showSettings()
            }
        }
        MenuSeparator {}
        MenuItem {
            action: Action {
                text: "Quit"
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
    }

    Menu {
        title: qsTr("&Edit")
        onAboutToShow: root.editorAtOpen = root.focusItem
        MenuItem {
            text: AppModel.undoTitle.length > 0 ? AppModel.undoTitle : "Undo"
            enabled: root.commands.undoEnabled(root.editorAtOpen)
            onTriggered: root.commands.undo(root.editorAtOpen)
        }
        MenuItem {
            text: "Redo"
            onTriggered: root.commands.redo(root.editorAtOpen)
        }
    }

    Menu {
        title: qsTr("&Tidy")
        MenuItem {
            action: Action {
                text: "Preview Selected Folder"
                shortcut: "Ctrl+R"
                onTriggered: root.commands.previewSelectedFolder()
            }
        }
        MenuItem {
            action: Action {
                text: "History"
                shortcut: "Ctrl+Y"
                onTriggered: root.commands.showHistory()
            }
        }
        MenuItem {
            text: "Find Duplicates"
            onTriggered: root.commands.findDuplicates()
        }
        MenuSeparator {}
        MenuItem {
            text: "Pause Automatic Tidying"
            checkable: true
            checked: AppModel.automationPaused
            onToggled: root.commands.setAutomationPaused(checked)
        }
    }

    Menu {
        title: qsTr("&Help")
        MenuItem {
            action: Action {
                text: "Sorvane File Help"
                shortcut: StandardKey.HelpContents
                onTriggered: root.commands.showHelp()
            }
        }
    }

    // Undo and Redo have several standard keys each; an Action binds only one.
    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: root.commands.undoEnabled(root.focusItem)
        onActivated: root.commands.undo(root.focusItem)
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Z"]
        onActivated: root.commands.redo(root.focusItem)
    }
    Shortcut {
        sequences: ["Ctrl+?", "Ctrl+Shift+?"]
        onActivated: root.commands.showHelp()
    }
}
