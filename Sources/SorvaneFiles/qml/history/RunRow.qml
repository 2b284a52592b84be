pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One run of the History list: setup name and status, the summary, when and how.
ItemDelegate {
    id: root

    required property string runId
    required property string profileName
    required property string status
    required property string summary
    required property string detail
    property bool selected: false

    signal chosen()

    highlighted: root.selected
    leftPadding: 16
    rightPadding: 16
    Accessible.role: Accessible.ListItem
    Accessible.name: root.profileName + ", " + RunStatusLook.label(root.status) + ", " + root.summary
    Accessible.selectable: true
    Accessible.selected: root.selected
    Accessible.onPressAction: root.chosen()
    onClicked: root.chosen()
    Keys.onReturnPressed: root.chosen()

    contentItem: ColumnLayout {
        spacing: 3

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.profileName)
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.highlighted ? root.palette.highlightedText : root.palette.windowText
            }
            StatusBadge {
                status: root.status
                inHighlight: root.highlighted
            }
        }
        Label {
            Layout.fillWidth: true
            text: Fmt.shown(root.summary)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: root.highlighted ? root.palette.highlightedText : root.palette.windowText
        }
        Label {
            Layout.fillWidth: true
            text: root.detail
            font.pixelSize: 11
            elide: Text.ElideRight
            color: root.highlighted ? root.palette.highlightedText : root.palette.placeholderText
        }
    }
}
