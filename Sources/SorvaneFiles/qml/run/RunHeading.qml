pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A run sheet heading: a symbol and a brand heading, both in one colour.
RowLayout {
    id: root

    property real size: 20
    property string text: ""
    property string symbol: ""
    property color color: Theme.ok

    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.name: root.text

    Symbol {
        name: root.symbol
        size: root.size
        color: root.color
    }
    BrandHeading {
        Layout.fillWidth: true
        size: root.size
        text: root.text
        color: root.color
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
}
