pragma ComponentBehavior: Bound
import QtQuick
import Sorvane

// The product word-mark for the appearance, fitted into the item's height (its width
// follows); the name as a brand heading when the image is missing.
Item {
    id: root

    // The brand image shown; the appearance and size pick it.
    property string imageName: Theme.productLogoName(Theme.dark)
    readonly property bool loaded: image.status === Image.Ready && image.implicitWidth > 0 && image.implicitHeight > 0

    implicitHeight: 40
    implicitWidth: root.loaded ? root.height * image.implicitWidth / image.implicitHeight : fallback.implicitWidth
    Accessible.role: Accessible.Graphic
    Accessible.name: "Sorvane File"

    Image {
        id: image
        anchors.fill: parent
        source: Theme.brandSource(root.imageName)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        cache: false
        visible: root.loaded
    }
    BrandHeading {
        id: fallback
        anchors.centerIn: parent
        text: "Sorvane File"
        size: 0.5 * root.height
        visible: !root.loaded
        Accessible.ignored: true
    }
}
