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
    // nothing was imported). The file question waits in an event loop of its own, so it
    // is asked once the menu's press has returned (a screen reader waits for that answer).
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
        AppButton {
            id: addButton

            text: "Add Rule"
            Accessible.role: Accessible.ButtonMenu
            onClicked: addMenu.popup(addButton, addButton.width - addMenu.width, addButton.height)

            AppMenu {
                id: addMenu

                MenuEntry {
                    text: "New Rule…"
                    onTriggered: root.page.editNewRule()
                }
                MenuSeparator {}
                MenuHeading {
                    text: "Ready-made sets"
                }
                MenuEntry {
                    text: "Downloads Autopilot (old installers, unzipped archives, unused items)"
                    onTriggered: root.page.addDownloadsAutopilot()
                }
                MenuEntry {
                    text: "Desktop Archive (items older than a week → Documents)"
                    onTriggered: root.page.addDesktopArchive()
                }
                MenuHeading {
                    id: examplesHeading
                    text: "Start from an example"
                }
                Instantiator {
                    model: root.page.exampleNames
                    delegate: MenuEntry {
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
        AppButton {
            id: moreButton

            flat: true
            padding: 4
            Accessible.name: "More rule actions"
            Accessible.role: Accessible.ButtonMenu
            contentItem: Symbol {
                name: "ellipsis.circle"
                color: palette.windowText
                size: 18
            }
            onClicked: moreMenu.popup(moreButton, moreButton.width - moreMenu.width, moreButton.height)

            AppMenu {
                id: moreMenu

                MenuEntry {
                    text: "Turn All On"
                    onTriggered: root.page.setAllEnabled(true)
                }
                MenuEntry {
                    text: "Turn All Off"
                    onTriggered: root.page.setAllEnabled(false)
                }
                MenuSeparator {}
                MenuEntry {
                    objectName: "importRules"
                    text: "Import Rules…"
                    onTriggered: Qt.callLater(root.importRules)
                }
                MenuEntry {
                    objectName: "exportRules"
                    text: "Export Rules…"
                    onTriggered: Qt.callLater(root.exportRules)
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
