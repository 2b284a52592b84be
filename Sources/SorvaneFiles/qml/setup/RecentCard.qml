pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The setup's five latest runs, newest first, each with Undo while it can be undone.
Card {
    id: root

    required property ProfilePage page

    Layout.fillWidth: true
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        SectionTitle {
            text: "Recent tidies"
            symbol: "clock.arrow.circlepath"
        }
        Item {
            Layout.fillWidth: true
        }
        BrandLinkButton {
            text: "All History"
            onClicked: root.page.showAllHistory()
        }
    }
    Label {
        visible: runs.count === 0
        text: "Nothing tidied yet. Press Preview & Tidy to see what would change."
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        font.pixelSize: 12
        color: palette.placeholderText
    }
    Repeater {
        id: runs

        model: root.page.recent
        delegate: RowLayout {
            id: row

            required property string runId
            required property string summary
            required property string detail
            required property bool canUndo

            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: Fmt.shown(row.summary)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    Layout.fillWidth: true
                    text: row.detail
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
            AppButton {
                visible: row.canUndo
                text: "Undo"
                Accessible.name: "Undo " + Fmt.shown(row.summary)
                onClicked: root.page.undoRun(row.runId)
            }
        }
    }
}
