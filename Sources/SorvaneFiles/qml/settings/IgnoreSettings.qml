pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The Ignore List tab: paths and name patterns never touched in any folder. Every change
// stores the whole list at once; only text typed and not yet added stays in the view.
Pane {
    id: root

    // View state: the list being edited, in order, and the pattern field's text.
    property var entries: []
    property string newEntry: ""

    function load() {
        root.entries = editor.load()
    }
    function add() {
        const edit = editor.add(root.entries, root.newEntry)
        root.entries = edit.entries
        root.newEntry = edit.newEntry
    }
    function remove(entry) {
        root.entries = editor.remove(root.entries, entry)
    }
    function choose(folder) {
        root.entries = editor.choose(root.entries, folder)
    }

    padding: 20

    IgnoreListEditor {
        id: editor
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: "Sorvane File never touches these, in any folder. Add a folder or file, or a name pattern such as *.sketch or Keep*."
            font.pixelSize: 12
            color: root.palette.placeholderText
            wrapMode: Text.Wrap
        }

        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 1
            background: Rectangle {
                radius: 6
                color: root.palette.base
                border.width: 1
                border.color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g, root.palette.windowText.b, 0.12)
            }

            ListView {
                id: list

                objectName: "entries"
                anchors.fill: parent
                clip: true
                model: root.entries
                activeFocusOnTab: false
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { Accessible.name: "Scroll the ignore list" }

                delegate: ItemDelegate {
                    id: row

                    required property string modelData
                    required property int index

                    width: ListView.view.width
                    focusPolicy: Qt.NoFocus
                    Accessible.name: editor.display(row.modelData)
                    background: Rectangle {
                        color: row.index % 2 === 1 ? root.palette.alternateBase : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Symbol {
                            name: editor.symbol(row.modelData)
                            color: root.palette.placeholderText
                            size: 15
                        }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: Fmt.shown(editor.display(row.modelData))
                            elide: Text.ElideMiddle
                        }
                        SymbolButton {
                            objectName: "remove"
                            symbol: "minus.circle"
                            text: "Remove"
                            Accessible.name: editor.removeLabel(row.modelData)
                            onClicked: root.remove(row.modelData)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            AppTextField {
                id: field

                objectName: "pattern"
                Layout.fillWidth: true
                placeholderText: "Pattern, e.g. *.psd"
                text: root.newEntry
                onTextEdited: root.newEntry = field.text
                onAccepted: root.add()
            }
            AppButton {
                objectName: "add"
                text: "Add"
                enabled: editor.canAdd(root.newEntry)
                onClicked: root.add()
            }
            AppButton {
                id: chooseButton

                objectName: "choose"
                horizontalPadding: 12
                text: "Choose…"
                Accessible.description: "Add a file or a folder"
                onClicked: chooseMenu.popup(chooseButton, 0, chooseButton.height)

                Menu {
                    id: chooseMenu

                    objectName: "chooseMenu"

                    MenuItem {
                        text: "File…"
                        onTriggered: root.choose(false)
                    }
                    MenuItem {
                        text: "Folder…"
                        onTriggered: root.choose(true)
                    }
                }
            }
        }
    }
}
