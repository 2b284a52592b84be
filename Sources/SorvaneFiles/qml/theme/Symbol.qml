pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Sorvane

// One of the app's symbols, by name, drawn in `color` in a square of `size` pixels.
// Decorative: the control it sits in carries the accessible name.
Image {
    id: root

    required property string name
    property color color: palette.windowText
    property real size: 16

    width: root.size
    height: root.size
    source: root.name.length > 0 ? Theme.symbolSource(root.name, root.color) : ""
    sourceSize: Qt.size(Math.ceil(root.size * Screen.devicePixelRatio), Math.ceil(root.size * Screen.devicePixelRatio))
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
