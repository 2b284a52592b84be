pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One operation of a run: its kind's symbol, the item and what happened to it, an error
// where it failed, its state, and Put Back where the item can go back. A plain item, so a
// screen reader meets it as a list item (a pane keeps its own role).
Item {
    id: root

    required property string item
    required property string name
    required property string symbol
    required property bool danger
    required property string description
    required property string errorText
    required property string stateLabel
    required property bool canPutBack

    signal putBackRequested()

    implicitHeight: row.implicitHeight + 10
    Accessible.role: Accessible.ListItem
    Accessible.name: root.name + ", " + root.description + ", " + root.stateLabel
                     + (root.errorText.length > 0 ? ", " + root.errorText : "")

    RowLayout {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Item {
            implicitWidth: 18
            implicitHeight: 16
            Symbol {
                anchors.centerIn: parent
                name: root.symbol
                color: root.danger ? Theme.danger : Theme.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.description)
                textFormat: Text.PlainText
                font.pixelSize: 11
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: root.palette.placeholderText
            }
            Label {
                Layout.fillWidth: true
                visible: root.errorText.length > 0
                text: Fmt.shown(root.errorText)
                textFormat: Text.PlainText
                font.pixelSize: 11
                wrapMode: Text.Wrap
                color: Theme.dark ? "#FF922B" : "#E8590C" // the warning orange of StatusBadge
            }
        }
        Label {
            text: root.stateLabel
            font.pixelSize: 11
            color: root.palette.placeholderText
        }
        BrandLinkButton {
            text: "Put Back"
            visible: root.canPutBack
            font.pixelSize: 12
            Accessible.name: "Put Back " + root.name
            onClicked: root.putBackRequested()
        }
    }
}
