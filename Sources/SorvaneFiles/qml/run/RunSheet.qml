pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The run sheet: one tidy or undo from its start to its outcome. While it runs it cannot
// be closed (only a tidy can be stopped); once finished, Return presses the focused
// button or the default one (Close or Done) and Escape closes it.
FocusScope {
    id: root

    // The run shown: the app's current one.
    property RunState run: AppModel.run

    focus: true
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 48

    RunSheetModel {
        id: sheet
        run: root.run
    }

    function toneColor(tone) {
        return tone === "ok" ? Theme.ok : tone === "danger" ? Theme.danger : Theme.warning
    }

    Keys.onEscapePressed: sheet.close()
    Keys.onReturnPressed: if (!SheetKeys.pressFocused(root.Window.activeFocusItem, root)) sheet.close()
    Keys.onEnterPressed: if (!SheetKeys.pressFocused(root.Window.activeFocusItem, root)) sheet.close()

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        // Running.
        ColumnLayout {
            visible: sheet.view === "running"
            Layout.fillWidth: true
            spacing: 14
            BrandHeading {
                objectName: "runTitle"
                Layout.fillWidth: true
                size: 18
                text: sheet.heading
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: Math.max(sheet.run ? sheet.run.total : 0, 1)
                value: sheet.run ? sheet.run.done : 0
                Accessible.name: sheet.countText
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "runCount"
                    text: sheet.countText
                    font.family: "monospace"
                }
                Label {
                    Layout.fillWidth: true
                    text: sheet.currentText
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: palette.placeholderText
                }
                AppButton {
                    objectName: "stopButton"
                    visible: sheet.showStop
                    text: "Stop"
                    onClicked: sheet.stop()
                }
            }
            Label {
                Layout.fillWidth: true
                text: sheet.caption
                font.pixelSize: 10
                color: palette.placeholderText
                wrapMode: Text.Wrap
            }
        }

        // Failed.
        ColumnLayout {
            visible: sheet.view === "failed"
            Layout.fillWidth: true
            spacing: 14
            RunHeading {
                objectName: "failedHeading"
                size: 18
                text: sheet.heading
                symbol: sheet.headingSymbol
                color: root.toneColor(sheet.headingTone)
            }
            Label {
                Layout.fillWidth: true
                text: sheet.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                BrandButton {
                    objectName: "closeButton"
                    text: "Close"
                    onClicked: sheet.close()
                }
            }
        }

        RunOutcome {
            visible: sheet.view === "outcome" || sheet.view === "undo"
            Layout.fillWidth: true
            sheet: sheet
            headingColor: root.toneColor(sheet.headingTone)
        }
    }
}
