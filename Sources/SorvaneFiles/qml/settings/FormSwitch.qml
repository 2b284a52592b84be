pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A form row: the label on the leading edge, the switch on the trailing one. Clicking the
// label flips the switch too. `toggled(on)` reports the user's change; `checked` shows
// whatever the owner binds, also after a change the owner refused (the switch goes back).
RowLayout {
    id: root

    required property string text
    property bool checked: false
    signal toggled(bool on)

    // The user's flip breaks the switch's binding; once the owner has answered, the switch
    // shows the owner's value again, whether it took the change or not.
    function userToggled(on) {
        root.toggled(on)
        toggle.checked = Qt.binding(function() { return root.checked })
    }

    Layout.fillWidth: true
    spacing: 12

    Label {
        Layout.fillWidth: true
        text: root.text
        wrapMode: Text.Wrap
        TapHandler {
            onTapped: root.userToggled(!toggle.checked)
        }
    }
    Switch {
        id: toggle

        objectName: "switch"
        checked: root.checked
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.name: root.text
        // A screen reader's press or toggle is the user's flip, reported like a click.
        Accessible.onPressAction: root.userToggled(!toggle.checked)
        Accessible.onToggleAction: root.userToggled(!toggle.checked)
        onToggled: root.userToggled(toggle.checked)
    }
}
