pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The placeholder of an empty, missing or failed screen: a large symbol, a title and a
// line of text, centred. Title and text may carry outside words (a folder's name, an
// error), so both are plain text.
Item {
    id: root

    property string symbol: ""
    property string title: ""
    property string text: ""

    Accessible.role: Accessible.StaticText
    Accessible.name: root.text.length > 0 ? root.title + ". " + root.text : root.title

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 440)
        spacing: 10

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: root.symbol
            visible: root.symbol.length > 0
            size: 40
            color: palette.placeholderText
        }
        BrandHeading {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            size: 18
            text: root.title
        }
        Label {
            Layout.fillWidth: true
            visible: root.text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: palette.placeholderText
            text: root.text
        }
    }
}
