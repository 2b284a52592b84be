pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One section of a grouped form: its rows on a rounded panel, then a footer in the caption
// size and the secondary colour, filling the width from the leading edge.
ColumnLayout {
    id: root

    default property alias rows: box.data
    required property string footer

    spacing: 6

    Control {
        Layout.fillWidth: true
        padding: 12
        contentItem: ColumnLayout {
            id: box
            spacing: 10
        }
        background: Rectangle {
            radius: 8
            color: root.palette.base
            border.width: 1
            border.color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g, root.palette.windowText.b, 0.08)
        }
    }
    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        text: root.footer
        font.pixelSize: 11
        color: root.palette.placeholderText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
}
