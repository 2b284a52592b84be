pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu item that shows its keyboard shortcut beside its text. The keys themselves are
// bound by Shortcut items in the window (a closed menu's items take no keys).
MenuItem {
    id: root

    property string keys: ""

    Accessible.role: root.checkable ? Accessible.CheckBox : Accessible.MenuItem
    Accessible.name: root.text
    Accessible.checkable: root.checkable
    Accessible.checked: root.checked
    Accessible.onPressAction: root.activate()
    Accessible.onToggleAction: root.activate()

    // What a click does, for a screen reader's press: a checkable entry flips first.
    function activate() {
        if (!root.enabled) return
        if (root.checkable) {
            root.toggle()
            root.toggled()
        }
        root.triggered()
    }

    // As wide as its whole text and keys (the menu takes the width of its widest entry).
    implicitWidth: Math.max(root.implicitBackgroundWidth + root.leftInset + root.rightInset,
                            Math.ceil(title.implicitWidth) + 1
                            + (root.keys.length > 0 ? row.spacing + Math.ceil(keyLabel.implicitWidth) : 0)
                            + root.leftPadding + root.rightPadding)

    contentItem: RowLayout {
        id: row

        spacing: 24
        Label {
            id: title

            Layout.fillWidth: true
            leftPadding: root.checkable ? root.indicator.width + root.spacing : 0
            text: root.text
            font: root.font
            color: root.enabled ? root.palette.windowText : root.palette.placeholderText
            elide: Text.ElideRight
        }
        Label {
            id: keyLabel

            text: root.keys
            visible: root.keys.length > 0
            font: root.font
            color: root.palette.placeholderText
        }
    }
}
