import QtQuick
import QtQuick.Controls
import Sorvane

// The main window's content: the sidebar beside the detail the selection picks (the
// start-up error whatever is selected), the sheets of the preview, the run and the
// welcome guide, the app's one alert, and folders dropped anywhere on it.
Pane {
    id: root

    required property MenuCommands commands

    padding: 0

    // While a sheet, the guide or the alert is up, what lies beneath takes neither the
    // focus nor a press: Tab stays in what covers it, and a screen reader finds the
    // controls behind unavailable instead of pressing one unseen.
    readonly property bool covered: AppModel.showOnboarding || AppModel.preview !== null
                                    || AppModel.run !== null || AppModel.alert.length > 0

    // The detail shown, by what picked it; a new key makes a new detail with fresh state.
    property string detailKey: ""

    function showDetail() {
        let key, url, properties = {}
        if (AppModel.startupError.length > 0) {
            key = "error"
            url = "components/ContentUnavailable.qml"
            properties = { symbol: "exclamationmark.triangle", title: "Sorvane File couldn’t start",
                           text: AppModel.startupError }
        } else if (AppModel.selectionKind === AppModel.ProfileSelection) {
            key = "profile:" + AppModel.selectedProfileId
            url = "setup/ProfileView.qml"
            properties = { profileId: AppModel.selectedProfileId }
        } else if (AppModel.selectionKind === AppModel.HistorySelection) {
            key = "history"; url = "history/HistoryView.qml"
        } else if (AppModel.selectionKind === AppModel.DuplicatesSelection) {
            key = "duplicates"; url = "duplicates/DuplicatesView.qml"
        } else if (AppModel.selectionKind === AppModel.HelpSelection) {
            key = "help"; url = "help/HelpView.qml"
            properties = { topic: AppModel.helpTopic.length > 0 ? AppModel.helpTopic : "Getting started" }
        } else {
            key = "welcome"; url = "sidebar/WelcomeEmpty.qml"
        }
        if (key === root.detailKey) {
            // Asked for a help topic while help is already shown.
            if (key === "help" && AppModel.helpTopic.length > 0) detail.item.topic = AppModel.helpTopic
            return
        }
        root.detailKey = key
        detail.source = ""
        detail.setSource(url, properties)
    }

    Component.onCompleted: root.showDetail()

    Connections {
        target: AppModel
        function onSelectionChanged() { root.showDetail() }
    }

    SplitView {
        objectName: "beneath"
        anchors.fill: parent
        orientation: Qt.Horizontal
        enabled: !root.covered

        Sidebar {
            SplitView.minimumWidth: 220
            SplitView.preferredWidth: 240
            SplitView.maximumWidth: 320
        }
        Item {
            SplitView.fillWidth: true
            Loader {
                id: detail
                objectName: "detail"
                anchors.fill: parent
            }
        }
    }

    WindowDrop {
        id: drops
    }
    DropArea {
        anchors.fill: parent
        onEntered: (drag) => {
            drag.accepted = drag.hasUrls && drops.accepts(drag.urls)
            if (drag.accepted) drag.action = Qt.CopyAction
        }
        onDropped: (drop) => {
            // Always taken, also when nothing in it is a folder.
            drop.accept(Qt.CopyAction)
            drops.drop(drop.urls)
        }
    }

    // The shade behind a sheet or the alert. The window draws it rather than each of them:
    // Qt's own shade of one that opens while another closes (the run after its preview)
    // never shows.
    Rectangle {
        objectName: "sheetShade"
        anchors.fill: parent
        visible: previewSheet.visible || runSheet.visible || AppModel.alert.length > 0
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.3)
    }

    SheetPopup {
        id: previewSheet
        objectName: "previewSheet"
        // One sheet at a time: a folder sent while a run's sheet is up is previewed
        // once that sheet is done with.
        key: AppModel.preview && !AppModel.run ? AppModel.preview.id : ""
        height: Math.min(600, root.height - 24)
        content: Component { PreviewSheet {} }
    }
    SheetPopup {
        id: runSheet
        objectName: "runSheet"
        key: AppModel.run ? AppModel.run.id : ""
        height: Math.min(implicitHeight, root.height - 24)
        content: Component { RunSheet {} }
    }

    OnboardingSheet {
        anchors.fill: parent
    }

    AlertDialog {
        anchors.centerIn: parent
    }
}
