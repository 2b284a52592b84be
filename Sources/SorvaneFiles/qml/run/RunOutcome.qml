pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A finished tidy or undo: the heading, the summary, the breakdown (a tidy without
// problems), the items that failed or need attention, and the buttons.
ColumnLayout {
    id: root

    required property RunSheetModel sheet
    property color headingColor: Theme.ok
    readonly property bool isUndo: root.sheet.view === "undo"

    spacing: 12

    RunHeading {
        objectName: "outcomeHeading"
        Layout.fillWidth: true
        size: 20
        text: root.sheet.heading
        symbol: root.sheet.headingSymbol
        color: root.headingColor
    }
    Label {
        objectName: "runSummary"
        Layout.fillWidth: true
        text: root.sheet.summary
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    Rectangle {
        objectName: "breakdown"
        visible: root.sheet.showBreakdown
        Layout.fillWidth: true
        implicitHeight: breakdown.implicitHeight + 20
        radius: 8
        color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.04)
        ColumnLayout {
            id: breakdown
            anchors.fill: parent
            anchors.margins: 10
            spacing: 3
            Repeater {
                model: root.sheet.breakdown
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Label { text: parent.modelData.name; textFormat: Text.PlainText; font.pixelSize: 12; Layout.fillWidth: true; elide: Text.ElideRight }
                    Label { text: parent.modelData.count; font.pixelSize: 12; font.family: "monospace"; color: palette.placeholderText }
                }
            }
            Rectangle { visible: root.sheet.showTrashLine; Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
            RowLayout {
                visible: root.sheet.showTrashLine
                Layout.fillWidth: true
                Label { text: "Moved to the Trash"; font.pixelSize: 12; Layout.fillWidth: true }
                Label { text: root.sheet.freedText; font.pixelSize: 12; color: Theme.danger }
            }
        }
    }
    GroupBox {
        objectName: "problems"
        visible: root.sheet.showProblems
        Layout.fillWidth: true
        title: root.isUndo ? "Needs your attention" : "Couldn’t move"
        ListView {
            anchors.fill: parent
            implicitHeight: Math.min(contentHeight, root.isUndo ? 180 : 160)
            clip: true
            spacing: root.isUndo ? 6 : 4
            model: root.sheet.run ? root.sheet.run.problems : null
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: ColumnLayout {
                required property string name
                required property string message
                width: ListView.view.width - 14
                spacing: 0
                Label { text: parent.name; textFormat: Text.PlainText; font.weight: Font.Medium; Layout.fillWidth: true; elide: Text.ElideMiddle }
                Label { text: parent.message; textFormat: Text.PlainText; font.pixelSize: 10; color: palette.placeholderText; Layout.fillWidth: true; wrapMode: Text.Wrap }
            }
        }
    }
    Label {
        visible: !root.isUndo
        Layout.fillWidth: true
        text: "This tidy is saved in History. You can undo it now or any time later, even after quitting."
        font.pixelSize: 10
        color: palette.placeholderText
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        RunButton { objectName: "undoTidy"; shown: root.sheet.showUndoTidy; text: "Undo Tidy"; onClicked: root.sheet.undoTidy() }
        RunButton { objectName: "revealButton"; shown: !root.isUndo; text: "Show in File Manager"; onClicked: root.sheet.reveal() }
        RunButton { objectName: "retryUndo"; shown: root.sheet.showRetryUndo; text: "Retry Undo"; onClicked: root.sheet.retryUndo() }
        RunButton {
            objectName: "putBackWithNewNames"
            shown: root.sheet.showPutBackWithNewNames
            text: "Put Back With New Names"
            onClicked: root.sheet.putBackWithNewNames()
        }
        Item { Layout.fillWidth: true }
        PrimaryButton {
            objectName: "doneButton"
            text: "Done"
            onClicked: root.sheet.close()
        }
    }
}
