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

    Accessible.name: "Menu bar"
    // A screen reader reads "&File" as "File" ("&&" stands for "&").
    delegate: MenuBarItem {
        id: title

        Accessible.name: title.text.replace(/&(&?)/g, "$1")
    }

    AppMenu {
        title: "&File"
        MenuEntry {
            text: "Add Folder…"
            keys: "Ctrl+N"
            onTriggered: root.commands.addFolder()
        }
        MenuEntry {
            text: "Settings…"
            keys: "Ctrl+,"
            onTriggered: Scenes.showSettings()
        }
        MenuSeparator {}
        MenuEntry {
            text: "Quit"
            keys: "Ctrl+Q"
            onTriggered: Scenes.quit()
        }
    }

    AppMenu {
        title: "&Edit"
        onAboutToShow: root.editorAtOpen = root.focusItem
        MenuEntry {
            text: AppModel.undoTitle.length > 0 ? AppModel.undoTitle : "Undo"
            keys: "Ctrl+Z"
            enabled: root.commands.hasUndoableRun || root.commands.isTextItem(root.editorAtOpen)
            onTriggered: root.commands.undo(root.editorAtOpen)
        }
        MenuEntry {
            text: "Redo"
            keys: "Ctrl+Shift+Z"
            onTriggered: root.commands.redo(root.editorAtOpen)
        }
    }

    AppMenu {
        title: "&Tidy"
        MenuEntry {
            text: "Preview Selected Folder"
            keys: "Ctrl+R"
            onTriggered: root.commands.previewSelectedFolder()
        }
        MenuEntry {
            text: "History"
            keys: "Ctrl+Y"
            onTriggered: root.commands.showHistory()
        }
        MenuEntry {
            text: "Find Duplicates"
            onTriggered: root.commands.findDuplicates()
        }
        MenuSeparator {}
        MenuEntry {
            text: "Pause Automatic Tidying"
            checkable: true
            checked: AppModel.automationPaused
            onToggled: root.commands.setAutomationPaused(checked)
        }
    }

    AppMenu {
        title: "&Help"
        MenuEntry {
            text: "Sorvane File Help"
            keys: "F1"
            onTriggered: root.commands.showHelp()
        }
    }

    Shortcut {
        sequence: "Ctrl+N"
        onActivated: root.commands.addFolder()
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: Scenes.showSettings()
    }
    Shortcut {
        // One binding only: the same key listed twice is ambiguous and never fires.
        sequence: "Ctrl+Q"
        onActivated: Scenes.quit()
    }
    // A text field keeps Ctrl+Z while it has typing to undo; otherwise it reaches here.
    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: root.commands.hasUndoableRun || root.commands.isTextItem(root.focusItem)
        onActivated: root.commands.undo(root.focusItem)
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Z"]
        onActivated: root.commands.redo(root.focusItem)
    }
    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.commands.previewSelectedFolder()
    }
    Shortcut {
        sequence: "Ctrl+Y"
        onActivated: root.commands.showHistory()
    }
    Shortcut {
        sequences: [StandardKey.HelpContents, "Ctrl+?", "Ctrl+Shift+?"]
        onActivated: root.commands.showHelp()
    }
}
