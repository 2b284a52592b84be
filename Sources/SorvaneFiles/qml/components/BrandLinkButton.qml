pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// A button that reads as a link: its label in `color`, no padding, the whole label the
// hit area, and the pointing hand over it.
AppButton {
    id: root

    property color color: Theme.accent

    padding: 0
    opacity: Theme.buttonOpacity(root.enabled, root.down, 0.6)

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.color
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: "transparent"
        radius: 3
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
