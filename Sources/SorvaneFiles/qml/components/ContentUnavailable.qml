pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The placeholder of an empty, missing or failed screen: a large symbol in the accent
// colour, a title and a line of text, centred. Title and text may carry outside words (a
// folder's name, an error), so both are plain text.
Item {
    id: root

    property string symbol: ""
    property string title: ""
    property string text: ""

    implicitWidth: 500
    implicitHeight: column.implicitHeight + 80
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text.length > 0 ? root.title + ". " + root.text : root.title

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(Math.max(root.width - 80, 0), 420)
        spacing: 10

        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: root.symbol
            visible: root.symbol.length > 0
            size: 40
            color: Theme.accent
        }
        BrandHeading {
            objectName: "unavailableTitle"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            size: 18
            text: root.title
        }
        Label {
            objectName: "unavailableText"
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
