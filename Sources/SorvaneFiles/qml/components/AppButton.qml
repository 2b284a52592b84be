pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The app's plain push button: the standard look, pressed by Space, by Return or Enter
// while it has the keyboard focus, and by a screen reader's press action.
Button {
    id: root

    focusPolicy: Qt.StrongFocus
    Accessible.name: root.text
    Accessible.onPressAction: if (root.enabled) root.clicked()
    // Return and Enter are the focused button's before any window-wide default action
    // bound to them (a page's Shortcut would otherwise take them first).
    Keys.onShortcutOverride: (event) => event.accepted = root.enabled && root.isPressKey(event)
    Keys.onReturnPressed: (event) => root.pressKey(event)
    Keys.onEnterPressed: (event) => root.pressKey(event)

    function isPressKey(event) {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
               && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
    }

    function pressKey(event) {
        if (!root.enabled) return
        event.accepted = true
        if (root.checkable) root.toggle()
        root.clicked()
    }
}
