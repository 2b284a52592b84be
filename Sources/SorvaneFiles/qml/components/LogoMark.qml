pragma ComponentBehavior: Bound
import QtQuick
import Sorvane

// The brand mark in a square of `size` pixels: the colour mark from 32 up, below that
// the one-colour mark that stands out in the appearance; a folder symbol in the accent
// colour when the image is missing.
Item {
    id: root

    property real size: 32
    // The brand image shown; the appearance and size pick it.
    property string imageName: Theme.logoMarkName(root.size, Theme.dark)
    readonly property bool loaded: image.status === Image.Ready && image.implicitWidth > 0 && image.implicitHeight > 0

    implicitWidth: root.size
    implicitHeight: root.size
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        source: Theme.brandSource(root.imageName)
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        fillMode: Image.Stretch
        smooth: true
        mipmap: true
        cache: false
        visible: root.loaded
    }
    Symbol {
        anchors.centerIn: parent
        name: "folder.fill"
        size: 0.6 * root.size
        color: Theme.accent
        visible: !root.loaded
    }
}
