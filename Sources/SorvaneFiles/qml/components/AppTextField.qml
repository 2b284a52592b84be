pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The app's text field. A field keeps Ctrl+Z for itself even with no typing to undo;
// then this one hands it to the Edit menu's Undo, which puts back the latest tidy.
TextField {
    id: root

    Accessible.name: root.placeholderText

    Keys.onPressed: (event) => {
        if (event.matches(StandardKey.Undo) && !root.canUndo) {
            commands.undo(root)
            event.accepted = true
        }
    }

    MenuCommands {
        id: commands
    }
}
