pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A card of the setup page: its children stacked from the leading edge, padded, on a
// rounded panel with a faint inner border. Give it the full width with
// Layout.fillWidth.
Control {
    id: root

    default property alias content: stack.data

    padding: 16
    spacing: 8
    contentItem: ColumnLayout {
        id: stack
        spacing: root.spacing
    }
    background: Rectangle {
        radius: 14
        color: root.palette.base
        // A QML border is drawn inside the shape.
        border.width: 1
        border.color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g, root.palette.windowText.b, 0.07)
    }
}
