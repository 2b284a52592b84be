pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One search hit: the item, where it was, where it is now, and what can be done with it.
// A plain item, so a screen reader meets it as a list item (a pane keeps its own role).
Item {
    id: root

    required property string runId
    required property string item
    required property string name
    required property string wasIn
    required property string nowText
    required property bool found
    required property string nowAt
    required property string detail
    required property bool canPutBack

    signal showRequested()
    signal putBackRequested()
    signal openRequested()

    implicitHeight: column.implicitHeight + 12
    Accessible.role: Accessible.ListItem
    Accessible.name: root.name + ", " + root.nowText

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 4

        Label {
            Layout.fillWidth: true
            text: Fmt.shown(root.name)
            textFormat: Text.PlainText
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: Fmt.shown(root.wasIn)
            textFormat: Text.PlainText
            font.pixelSize: 11
            elide: Text.ElideMiddle
            color: root.palette.placeholderText
        }
        Label {
            Layout.fillWidth: true
            text: Fmt.shown(root.nowText)
            textFormat: Text.PlainText
            font.pixelSize: 11
            elide: Text.ElideMiddle
            color: root.found ? Theme.accent : Theme.danger
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.detail)
                textFormat: Text.PlainText
                font.pixelSize: 10
                elide: Text.ElideRight
                color: root.palette.placeholderText
            }
            BrandLinkButton {
                text: "Show in File Manager"
                visible: root.found
                font.pixelSize: 12
                onClicked: root.showRequested()
            }
            BrandLinkButton {
                text: "Put Back"
                visible: root.canPutBack
                font.pixelSize: 12
                Accessible.name: "Put Back " + root.name
                onClicked: root.putBackRequested()
            }
            BrandLinkButton {
                text: "Open Tidy"
                font.pixelSize: 12
                onClicked: root.openRequested()
            }
        }
    }
}
