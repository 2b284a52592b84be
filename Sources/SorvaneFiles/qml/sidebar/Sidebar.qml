import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The sidebar: the product's header, the folder setups (reordered by dragging) and the
// tools, whose choice is the app's selection; "Add Folder…" and the week's summary
// below.
Pane {
    id: root

    padding: 0

    SidebarActions {
        id: sidebar
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 12
            spacing: 6
            ProductLogo { height: 32 }
            Label {
                text: "Every folder, named and in its place"
                font.family: Theme.headingFamily
                font.weight: Font.Medium
                font.pixelSize: 11
                color: palette.placeholderText
            }
        }

        ListView {
            id: folders
            objectName: "sidebarList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: AppModel.profilesModel
            // The row a dragged row would land on.
            property int dropRow: -1
            header: ColumnLayout {
                width: ListView.view.width
                SectionHeader { text: "Folders" }
                Label {
                    visible: folders.count === 0
                    Layout.leftMargin: 16
                    Layout.bottomMargin: 6
                    text: "Add a folder to get started"
                    font.pixelSize: 12
                    color: palette.placeholderText
                }
            }
            delegate: FolderRow {
                width: ListView.view.width
                sidebar: sidebar
                list: folders
            }
            footer: ColumnLayout {
                width: ListView.view.width
                spacing: 0
                SectionHeader { text: "Tools" }
                ToolRow { title: "History & Undo"; symbol: "clock.arrow.circlepath"; kind: AppModel.HistorySelection }
                ToolRow { title: "Duplicates"; symbol: "square.on.square"; kind: AppModel.DuplicatesSelection }
                ToolRow { title: "Help"; symbol: "questionmark.circle"; kind: AppModel.HelpSelection }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            BrandButton {
                objectName: "addFolder"
                Layout.fillWidth: true
                text: "Add Folder…"
                icon.source: Theme.symbolSource("plus", "white")
                // The chooser waits in its own loop: opened after the press returns, so
                // a screen reader that pressed the button is not left waiting for it.
                onClicked: Qt.callLater(sidebar.addFolder)
            }
            Label {
                objectName: "weekSummary"
                Layout.fillWidth: true
                visible: AppModel.weekSummary.length > 0
                text: AppModel.weekSummary
                font.pixelSize: 10
                color: Theme.accent
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
