pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The page's check box: named by its text, and switched by a screen reader's press or
// toggle as by a click (`toggled` follows, as it does for the user's own click).
CheckBox {
    id: root

    function flip() {
        if (!root.enabled) return
        root.toggle()
        root.toggled()
    }

    Accessible.name: root.text
    Accessible.onPressAction: root.flip()
    Accessible.onToggleAction: root.flip()
}
