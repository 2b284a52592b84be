pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The shape the sidebar's rows share: no ground of their own until chosen (the highlight)
// or a dragged row would land on them, a ring while they have the keyboard focus; chosen
// by a click, Return, Enter or a screen reader's press. Rows draw their own content, so a
// "&" in a title or a setup's name shows as it is and makes no shortcut.
ItemDelegate {
    id: root

    // A dragged row would land here.
    property bool dropTarget: false
    // White on the dark appearance's light accent is hard to read: plum there.
    readonly property color selectedInk: Theme.dark ? Theme.plum : palette.highlightedText
    readonly property color ink: root.highlighted ? root.selectedInk : palette.windowText

    leftInset: 8
    rightInset: 8
    leftPadding: 16
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.ListItem
    Accessible.selectable: true
    Accessible.selected: root.highlighted
    Accessible.onPressAction: root.clicked()
    // Return chooses the focused row, before a page's default action bound to it.
    Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        color: root.highlighted ? palette.highlight : root.dropTarget ? palette.midlight : "transparent"
        radius: 6
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
