pragma ComponentBehavior: Bound
import QtQuick
import Sorvane

// The main action of a view: plum on the action pink, or white on red when it destroys
// something.
CapsuleButton {
    id: root

    property bool destructive: false

    font.pixelSize: 14
    font.bold: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 7
    bottomPadding: 7
    fill: root.destructive ? Theme.destructiveFill : Theme.action
    ink: root.destructive ? "white" : Theme.plum
}
