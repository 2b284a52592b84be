pragma ComponentBehavior: Bound
import QtQuick
import Sorvane

// A secondary action in the brand violet.
CapsuleButton {
    font.pixelSize: 13
    font.weight: Font.DemiBold
    leftPadding: 14
    rightPadding: 14
    topPadding: 5
    bottomPadding: 5
    fill: Theme.violet
    ink: "white"
}
