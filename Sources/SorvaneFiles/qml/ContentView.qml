pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The main window's content: for now the start-up error or the product's welcome, the
// help screen, the welcome guide and the app's one alert.
Pane {
    id: root

    required property MenuCommands commands

    padding: 0

    ColumnLayout {
        anchors.centerIn: parent
        visible: !help.active
        width: Math.min(parent.width - 80, 520)
        spacing: 16

        ProductLogo {
            Layout.alignment: Qt.AlignHCenter
            height: 56
            visible: AppModel.startupError.length === 0
        }
        BrandHeading {
            Layout.alignment: Qt.AlignHCenter
            size: 22
            text: AppModel.startupError.length > 0 ? "Sorvane File couldn’t start" : "Keep your folders tidy"
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: palette.placeholderText
            text: AppModel.startupError.length > 0 ? AppModel.startupError
                : "Add a folder such as Downloads to see how it would be tidied. Nothing moves until you approve the preview."
        }
        PrimaryButton {
            Layout.alignment: Qt.AlignHCenter
            text: "Add Folder…"
            visible: AppModel.startupError.length === 0
            onClicked: root.commands.addFolder()
        }
    }


    // The help screen, made anew (on its first topic) each time it is chosen.
    Loader {
        id: help

        anchors.fill: parent
        active: AppModel.selectionKind === AppModel.HelpSelection
        source: "help/HelpView.qml"
        onLoaded: help.item.topic = AppModel.helpTopic
    }

    // Asked for a topic while the help screen is already shown.
    Connections {
        function onSelectionChanged() {
            if (help.item && AppModel.helpTopic.length > 0)
                help.item.topic = AppModel.helpTopic
        }

        target: AppModel
    }

    SheetPopup {
        objectName: "previewSheet"
        key: AppModel.preview ? AppModel.preview.id : ""
        height: Math.min(600, root.height - 24)
        content: Component { PreviewSheet {} }
    }
    SheetPopup {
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
