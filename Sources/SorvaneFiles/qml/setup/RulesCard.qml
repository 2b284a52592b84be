pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The setup's ordered rules: adding a new rule, a ready-made set or an example, switching
// all on or off, rule files, and one row per rule.
Card {
    id: root

    required property ProfilePage page

    // Rule files: the draft in, a new draft with the imported rules out (empty when
    // nothing was imported).
    function importRules() {
        const imported = transfer.importRules(root.page.draftJson)
        if (imported.length > 0)
            root.page.takeRulesFromJson(imported)
    }
    function exportRules() {
        transfer.exportRules(root.page.draftJson)
    }

    Layout.fillWidth: true
    spacing: 10

    RuleFileTransfer {
        id: transfer
    }

    RowLayout {
        Layout.fillWidth: true

        SectionTitle {
            text: "Rules"
            symbol: "list.bullet.rectangle"
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            id: addButton

            text: "Add Rule"
            Accessible.name: "Add Rule"
            Accessible.role: Accessible.ButtonMenu
            onClicked: addMenu.popup(addButton, 0, addButton.height)

            Menu {
                id: addMenu

                MenuItem {
                    text: "New Rule…"
                    onTriggered: root.page.editNewRule()
                }
                MenuSeparator {}
                MenuHeading {
                    text: "Ready-made sets"
                }
                MenuItem {
                    text: "Downloads Autopilot (old installers, unzipped archives, unused items)"
                    onTriggered: root.page.addDownloadsAutopilot()
                }
                MenuItem {
                    text: "Desktop Archive (items older than a week → Documents)"
                    onTriggered: root.page.addDesktopArchive()
                }
                MenuHeading {
                    id: examplesHeading
                    text: "Start from an example"
                }
                Instantiator {
                    model: root.page.exampleNames
                    delegate: MenuItem {
                        required property int index
                        required property string modelData
                        text: modelData
                        onTriggered: root.page.editExample(index)
                    }
                    onObjectAdded: (index, object) => addMenu.addItem(object)
                    onObjectRemoved: (index, object) => addMenu.removeItem(object)
                }
            }
        }
        ToolButton {
            id: moreButton

            padding: 4
            focusPolicy: Qt.StrongFocus
            Accessible.name: "More rule actions"
            Accessible.role: Accessible.ButtonMenu
            contentItem: Symbol {
                name: "ellipsis.circle"
                color: palette.windowText
                size: 18
            }
            onClicked: moreMenu.popup(moreButton, 0, moreButton.height)

            Menu {
                id: moreMenu

                MenuItem {
                    text: "Turn All On"
                    onTriggered: root.page.setAllEnabled(true)
                }
                MenuItem {
                    text: "Turn All Off"
                    onTriggered: root.page.setAllEnabled(false)
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "importRules"
                    text: "Import Rules…"
                    onTriggered: root.importRules()
                }
                MenuItem {
                    objectName: "exportRules"
                    text: "Export Rules…"
                    onTriggered: root.exportRules()
                }
            }
        }
    }
    Label {
        Layout.fillWidth: true
        text: "Checked from top to bottom: the first rule that matches decides where an item goes. Items no rule matches stay where they are."
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: palette.placeholderText
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        Repeater {
            model: root.page.rules
            delegate: RuleRow {
                page: root.page
                count: root.page.rules.count
            }
        }
    }
}
