pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A form row: the label on the leading edge, the switch on the trailing one. Clicking the
// label flips the switch too. `toggled(on)` reports the user's change; `checked` shows
// whatever the owner binds.
RowLayout {
    id: root

    required property string text
    property bool checked: false
    signal toggled(bool on)

    Layout.fillWidth: true
    spacing: 12

    Label {
        Layout.fillWidth: true
        text: root.text
        wrapMode: Text.Wrap
        TapHandler {
            onTapped: {
                toggle.toggle()
                root.toggled(toggle.checked)
            }
        }
    }
    Switch {
        id: toggle

        checked: root.checked
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.name: root.text
        onToggled: root.toggled(toggle.checked)
    }
}
