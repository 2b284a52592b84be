pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A line of the setup page that warns or informs: a symbol and a text in one colour.
// The text may name folders, so it is shown as plain text.
RowLayout {
    id: root

    required property string text
    required property string symbol
    // The warnings' orange, readable on the card in both appearances.
    property color color: Theme.dark ? "#FF9F0A" : "#B35C00"

    Layout.fillWidth: true
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    Symbol {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
        name: root.symbol
        color: root.color
        size: 14
    }
    Label {
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: root.color
        font.pixelSize: 12
        Accessible.ignored: true
    }
}
