pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One promise of the welcome page: its symbol in the accent colour, then its title and a
// line of text in the secondary colour.
RowLayout {
    id: root

    required property string symbol
    required property string title
    required property string text

    spacing: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: root.title + ". " + root.text

    Item {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 26
        implicitHeight: 22
        Symbol {
            anchors.centerIn: parent
            name: root.symbol
            color: Theme.accent
            size: 20
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: root.title
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: root.text
            font.pixelSize: 12
            color: root.palette.placeholderText
            wrapMode: Text.Wrap
        }
    }
}
