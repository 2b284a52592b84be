pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The page's first card: the setup's name, the folder it tidies and where items go, the
// preview button, when it was last tidied, and the folder's warnings.
Card {
    id: root

    required property ProfilePage page

    Layout.fillWidth: true
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 4

            TextField {
                id: nameField

                objectName: "setupName"
                Layout.fillWidth: true
                placeholderText: "Name"
                // Assigning an equal text leaves the cursor where it is.
                text: root.page.name
                background: null
                leftPadding: 0
                font.family: Theme.headingFamily
                font.weight: Font.Bold
                font.pixelSize: 24
                font.letterSpacing: -0.035 * 24
                Accessible.name: "Name"
                onTextEdited: root.page.setName(nameField.text)
            }
            FolderLine {
                label: "Tidy"
                path: root.page.sourcePath
                onChange: root.page.chooseSource()
                onReveal: root.page.reveal(root.page.sourcePath)
            }
            FolderLine {
                label: "Into"
                path: root.page.destinationPath
                placeholder: "Subfolders inside the same folder"
                canReset: root.page.hasDestination
                onChange: root.page.chooseDestination()
                onReset: root.page.resetDestination()
                onReveal: root.page.reveal(root.page.destinationPath)
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6

            PrimaryButton {
                id: previewButton

                Layout.alignment: Qt.AlignRight
                text: "Preview & Tidy"
                onClicked: root.page.previewAndTidy()
                contentItem: Row {
                    spacing: 6
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "eye"
                        color: previewButton.ink
                        size: 15
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: previewButton.text
                        font: previewButton.font
                        color: previewButton.ink
                    }
                }
            }
            Label {
                Layout.alignment: Qt.AlignRight
                visible: root.page.lastTidied.length > 0
                text: root.page.lastTidied
                font.pixelSize: 11
                color: palette.placeholderText
            }
        }
    }
    NoticeLine {
        visible: root.page.folderWarning.length > 0
        text: root.page.folderWarning
        symbol: "exclamationmark.triangle.fill"
    }
    NoticeLine {
        visible: root.page.sourceMissing
        text: "This folder can’t be found. It may have been moved, renamed or disconnected."
        symbol: "questionmark.folder"
        color: Theme.danger
    }
}
