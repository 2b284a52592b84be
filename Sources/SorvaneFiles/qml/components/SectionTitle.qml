pragma ComponentBehavior: Bound
import QtQuick
import Sorvane

// A card's title: an optional symbol in the accent colour, then the text as a brand
// heading.
Row {
    id: root

    required property string text
    property string symbol: ""

    spacing: 6
    Accessible.role: Accessible.Heading
    Accessible.name: root.text

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        visible: root.symbol.length > 0
        color: Theme.accent
        size: 16
    }
    BrandHeading {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        size: 15
    }
}
