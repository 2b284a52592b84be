pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The checkbox that switches an item or a group on and off. It shows `isOn` as the plan
// has it (also after the user's own click, which only asks for the change), with its
// label hidden and said to the screen reader.
CheckBox {
    id: root

    required property bool isOn
    required property string accessibleName

    signal switched(bool value)

    checked: root.isOn
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.accessibleName
    padding: 0
    onToggled: {
        const value = root.checked
        root.checked = Qt.binding(() => root.isOn)
        root.switched(value)
    }
}
