pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One run in detail: what it did, when, how and from where, the undo buttons and Forget,
// then every item operation with its state and its own Put Back.
ColumnLayout {
    id: root

    required property string runId

    spacing: 0

    RunDetailScreen {
        id: detail

        runId: root.runId
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 6
        visible: detail.exists

        RowLayout {
            Layout.fillWidth: true
            BrandHeading {
                Layout.maximumWidth: root.width - 140
                size: 20
                text: Fmt.shown(detail.profileName)
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            StatusBadge {
                status: detail.status
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Label {
            Layout.fillWidth: true
            text: Fmt.shown(detail.summary)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: Fmt.shown(detail.detailLine)
            textFormat: Text.PlainText
            font.pixelSize: 11
            elide: Text.ElideMiddle
            color: root.palette.placeholderText
        }
        Label {
            visible: detail.bytesLine.length > 0
            text: detail.bytesLine
            font.pixelSize: 11
            color: root.palette.placeholderText
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            // The undo buttons wrap onto a second line in a narrow pane rather than
            // pushing Forget and the list past its edge.
            Flow {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
                spacing: 6
                PrimaryButton {
                    id: undoAll

                    text: "Undo This Tidy"
                    visible: detail.canUndo
                    onClicked: detail.undoAll()
                }
                AppButton {
                    horizontalPadding: 12
                    verticalPadding: 5
                    objectName: "putBackRest"
                    height: undoAll.implicitHeight
                    text: "Put Back the Rest With New Names"
                    visible: detail.partlyUndone
                    onClicked: detail.putBackRest()
                }
            }
            AppButton {
                id: forget

                horizontalPadding: 12
                verticalPadding: 5
                objectName: "forget"
                Layout.alignment: Qt.AlignTop
                Layout.preferredHeight: undoAll.implicitHeight
                text: "Forget"
                Accessible.description: forget.ToolTip.text
                ToolTip.visible: forget.hovered
                ToolTip.delay: 600
                ToolTip.text: "Removes this record. Files aren’t touched, but this tidy can no longer be undone."
                onClicked: detail.forget()
            }
        }
    }
    MenuSeparator {
        Layout.fillWidth: true
        padding: 0
        visible: detail.exists
    }
    ListView {
        id: ops

        objectName: "operations"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: detail.ops
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: "What this tidy did"
        delegate: OpRow {
            width: ops.width
            onPutBackRequested: detail.putBack(item)
        }
    }
}
