pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The shape the brand's filled buttons share: a capsule in `fill` with the label in
// `ink`, faded while pressed or disabled, ringed while it has the keyboard focus.
AppButton {
    id: root

    property color fill: Theme.action
    property color ink: Theme.plum
    property real pressedOpacity: 0.8

    opacity: Theme.buttonOpacity(root.enabled, root.down, root.pressedOpacity)

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 20
        radius: height / 2
        color: root.fill
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
            visible: root.visualFocus
        }
    }
}
