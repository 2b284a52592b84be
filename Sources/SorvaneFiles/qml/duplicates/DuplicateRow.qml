pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A row of the duplicate sets: a set's caption ("3 copies · 2 KB each"), or one of its
// files as a choice of the copy to keep, with its folder and creation date.
Pane {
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

    leftPadding: 20
    rightPadding: 20
    topPadding: root.isHeader ? 10 : 1
    bottomPadding: 1
    background: null

    Label {
        visible: root.isHeader
        text: root.caption
        font.pixelSize: 11
        color: root.palette.placeholderText
    }
    RadioButton {
        id: option

        visible: !root.isHeader
        width: parent.width
        checked: root.kept
        autoExclusive: false
        Accessible.name: "Keep " + root.name + " in " + root.place
        onClicked: {
            root.chosen()
            option.checked = Qt.binding(() => root.kept)
        }
        contentItem: RowLayout {
            anchors.left: option.indicator.right
            anchors.leftMargin: 6
            anchors.right: option.right
            Label {
                text: Fmt.shown(root.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.maximumWidth: option.width * 0.45
            }
            Label {
                text: Fmt.shown(root.place)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                Layout.maximumWidth: option.width * 0.3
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
