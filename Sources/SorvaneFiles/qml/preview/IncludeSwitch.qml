pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The checkbox that switches an item or a group on and off. It shows `isOn` as the plan
// has it (also after the user's own click, which only asks for the change), with its
// label hidden and said to the screen reader. A screen reader's toggle or press asks for
// the change the same way: left to itself it would only flip the box, and the item would
// still be tidied.
CheckBox {
    id: root

    required property bool isOn
    required property string accessibleName

    signal switched(bool value)

    checked: root.isOn
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.accessibleName
    Accessible.onToggleAction: root.ask(!root.isOn)
    Accessible.onPressAction: root.ask(!root.isOn)
    padding: 0
    onToggled: root.ask(root.checked)

    function ask(value) {
        if (!root.enabled) return
        root.checked = Qt.binding(() => root.isOn)
        root.switched(value)
    }
}
