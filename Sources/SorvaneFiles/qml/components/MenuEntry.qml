pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu item that shows its keyboard shortcut beside its text. The keys themselves are
// bound by Shortcut items in the window (a closed menu's items take no keys).
MenuItem {
    id: root

    property string keys: ""

    Accessible.name: root.text

    contentItem: RowLayout {
        spacing: 24
        Label {
            Layout.fillWidth: true
            leftPadding: root.checkable ? root.indicator.width + root.spacing : 0
            text: root.text
            font: root.font
            color: root.enabled ? root.palette.windowText : root.palette.placeholderText
            elide: Text.ElideRight
        }
        Label {
            text: root.keys
            visible: root.keys.length > 0
            font: root.font
            color: root.palette.placeholderText
        }
    }
}
