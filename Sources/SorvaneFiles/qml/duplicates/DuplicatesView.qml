pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// "Find Duplicates": a folder and its options, the search with its progress, the sets of
// identical files with the copy to keep, and the button that sends the other copies to
// the Trash after a confirmation. Made anew each time Duplicates is chosen.
Pane {
    id: root

    padding: 0
    font.pixelSize: 13

    DuplicatesScreen {
        id: screen
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 10

            BrandHeading {
                size: 20
                text: "Find Duplicates"
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: root.palette.placeholderText
                text: "Finds files with exactly the same contents (not just the same name). You choose which copy to keep; the others go to the Trash and can be put back from History."
            }
            RowLayout {
                Layout.fillWidth: true
                AppButton {
                    horizontalPadding: 12
                    verticalPadding: 5
                    objectName: "chooseFolder"
                    Layout.maximumWidth: 260
                    text: Fmt.shown(screen.folderTitle)
                    Accessible.name: screen.folder.length > 0 ? "Folder " + screen.folderTitle : "Choose Folder…"
                    // The chooser runs its own event loop: started from the event loop
                    // instead, a screen reader's press is answered before it opens.
                    onClicked: Qt.callLater(screen.chooseFolder)
                }
                CheckBox {
                    id: subfolders

                    text: "Include subfolders"
                    checked: screen.recursive
                    onToggled: screen.recursive = checked
                    // As the copies' circles: the style's box all but vanishes in the dark.
                    indicator: Rectangle {
                        x: subfolders.leftPadding
                        y: (subfolders.height - height) / 2
                        implicitWidth: 16
                        implicitHeight: 16
                        radius: 4
                        color: subfolders.checked ? Theme.accent : "transparent"
                        border.width: subfolders.checked ? 0 : 1.5
                        border.color: root.palette.placeholderText
                        Text {
                            anchors.centerIn: parent
                            text: "✓"
                            color: "white"
                            font.pixelSize: 12
                            font.bold: true
                            visible: subfolders.checked
                        }
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 6
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.accent
                            visible: subfolders.visualFocus
                        }
                    }
                }
                Label {
                    text: "Ignore files smaller than"
                }
                TextField {
                    id: minSize

                    Layout.preferredWidth: 60
                    placeholderText: "Smallest size in KB"
                    Accessible.name: "Smallest size in KB"
                    horizontalAlignment: Text.AlignRight
                    text: screen.minSizeText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onEditingFinished: {
                        screen.setMinSizeText(minSize.text)
                        minSize.text = Qt.binding(() => screen.minSizeText)
                    }
                }
                Label {
                    text: "KB"
                }
                Item {
                    Layout.fillWidth: true
                }
                AppButton {
                    horizontalPadding: 12
                    verticalPadding: 5
                    text: "Stop"
                    visible: screen.scanning
                    onClicked: screen.stop()
                }
                PrimaryButton {
                    objectName: "search"
                    text: "Search"
                    visible: !screen.scanning
                    enabled: screen.folder.length > 0
                    onClicked: screen.scan()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: screen.scanning
                BusyIndicator {
                    running: screen.scanning
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                }
                Label {
                    Layout.fillWidth: true
                    text: Fmt.shown(screen.status)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.palette.placeholderText
                }
            }
            Label {
                Layout.fillWidth: true
                visible: screen.error.length > 0
                text: Fmt.shown(screen.error)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }

        Label {
            Layout.fillWidth: true
            leftPadding: 20
            topPadding: 10
            visible: screen.hasGroups
            text: screen.sectionHeader
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: root.palette.placeholderText
        }
        ListView {
            id: list

            objectName: "duplicateSets"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.hasGroups
            clip: true
            model: screen.groups
            Accessible.role: Accessible.List
            Accessible.name: "Duplicate files"
            delegate: DuplicateRow {
                width: list.width
                onChosen: screen.choose(group, file)
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
            visible: screen.hasGroups
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            visible: screen.hasGroups
            Item {
                Layout.fillWidth: true
            }
            PrimaryButton {
                objectName: "trashExtras"
                destructive: true
                text: screen.trashButtonText
                onClicked: confirm.open()
            }
        }

        ContentUnavailable {
            objectName: "emptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.hasGroups
            symbol: "square.on.square"
            title: screen.emptyTitle
            text: screen.emptyText
        }
    }

    DuplicatesTrashConfirmation {
        id: confirm

        objectName: "trashConfirmation"
        view: root
        anchors.centerIn: parent
        title: screen.confirmTitle
        onConfirmed: screen.trashExtras()
    }
}
