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
    Keys.onReturnPressed: (event) => root.pressKey(event)
    Keys.onEnterPressed: (event) => root.pressKey(event)

    function pressKey(event) {
        if (!root.enabled) return
        event.accepted = true
        if (root.checkable) root.toggle()
        root.clicked()
    }
}
