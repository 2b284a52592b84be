pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A row of the duplicate sets: a set's caption ("3 copies · 2 KB each"), or one of its
// files as a choice of the copy to keep, with its folder and creation date.
Item {
    id: root

    required property bool isHeader
    required property int group
    required property int file
    required property string caption
    required property string name
    required property string place
    required property string date
    required property bool kept

    signal chosen()

    height: root.isHeader ? 30 : 28

    Label {
        id: header

        x: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        visible: root.isHeader
        text: root.caption
        font.pixelSize: 11
        color: root.palette.placeholderText
    }
    RadioButton {
        id: option

        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 40
        text: root.name
        visible: !root.isHeader
        checked: root.kept
        autoExclusive: false
        objectName: "keepOption"
        Accessible.name: "Keep " + root.name + " in " + root.place
        // A screen reader's press would only tick the button, leaving the set's choice
        // as it was: every way of choosing goes through the set.
        Accessible.onPressAction: option.choose()
        Accessible.onToggleAction: option.choose()
        onClicked: option.choose()

        function choose() {
            root.chosen()
            option.checked = Qt.binding(() => root.kept)
        }
        // The style's own circle all but vanishes on the dark ground: a ring in the
        // secondary colour, filled with the accent once chosen, ringed again with focus.
        indicator: Rectangle {
            x: option.leftPadding
            y: (option.height - height) / 2
            implicitWidth: 16
            implicitHeight: 16
            radius: width / 2
            color: option.checked ? Theme.accent : "transparent"
            border.width: option.checked ? 0 : 1.5
            border.color: root.palette.placeholderText
            Rectangle {
                anchors.centerIn: parent
                width: 6
                height: 6
                radius: 3
                color: "white"
                visible: option.checked
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: Theme.accent
                visible: option.visualFocus
            }
        }
        contentItem: RowLayout {
            spacing: 8
            Label {
                Layout.leftMargin: option.indicator.width + option.spacing
                Layout.maximumWidth: option.width * 0.45
                text: Fmt.shown(root.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Label {
                Layout.maximumWidth: option.width * 0.3
                text: Fmt.shown(root.place)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: root.palette.placeholderText
            }
            Label {
                visible: root.date.length > 0
                text: root.date
                font.pixelSize: 11
                color: root.palette.placeholderText
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }
}
