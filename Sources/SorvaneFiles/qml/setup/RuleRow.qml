pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One rule of the list: its switch, symbol, name with badges and summary, Edit for the
// user's own rules, and a menu that moves, copies or deletes it.
ColumnLayout {
    id: root

    required property ProfilePage page
    required property int count
    required property int index
    required property string ruleId
    required property string name
    required property bool ruleEnabled
    required property bool builtIn
    required property string symbol
    required property string kind
    required property bool trashes
    required property string summary

    Layout.fillWidth: true
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 10

        Switch {
            id: toggle

            checked: root.ruleEnabled
            padding: 0
            scale: 0.75
            Layout.preferredWidth: implicitWidth * 0.75
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Use the rule “" + Fmt.shown(root.name) + "”"
            // A screen reader's press or toggle switches it as a click does.
            Accessible.onPressAction: toggle.flip()
            Accessible.onToggleAction: toggle.flip()
            function flip() {
                toggle.toggle()
                toggle.toggled()
            }
            onToggled: root.page.setRuleEnabled(root.ruleId, toggle.checked)
        }
        Symbol {
            Layout.preferredWidth: 18
            name: root.symbol
            size: 16
            color: root.trashes ? Theme.danger : root.builtIn ? Theme.kindColor(root.kind) : Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            opacity: root.ruleEnabled ? 1.0 : 0.5

            RowLayout {
                spacing: 6
                Label {
                    text: Fmt.shown(root.name)
                    textFormat: Text.PlainText
                    font.weight: root.builtIn ? Font.Normal : Font.DemiBold
                    elide: Text.ElideRight
                    Layout.maximumWidth: 360
                }
                Label {
                    visible: root.builtIn
                    text: "built-in"
                    font.pixelSize: 10
                    color: palette.placeholderText
                }
                Label {
                    visible: root.trashes
                    text: "TRASH"
                    font.pixelSize: 10
                    font.bold: true
                    color: Theme.danger
                }
            }
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.summary)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                color: palette.placeholderText
            }
        }
        BrandLinkButton {
            visible: !root.builtIn
            text: "Edit"
            Accessible.name: "Edit “" + Fmt.shown(root.name) + "”"
            onClicked: root.page.editRule(root.ruleId)
        }
        AppButton {
            id: menuButton

            flat: true
            padding: 2
            Accessible.name: "Move or copy “" + Fmt.shown(root.name) + "”"
            Accessible.role: Accessible.ButtonMenu
            contentItem: Symbol {
                name: "arrow.up.arrow.down.circle"
                color: palette.windowText
                size: 16
            }
            onClicked: rowMenu.popup(menuButton, menuButton.width - rowMenu.width, menuButton.height)

            AppMenu {
                id: rowMenu

                MenuEntry {
                    objectName: "moveUp"
                    text: "Move Up"
                    enabled: root.index > 0
                    onTriggered: root.page.moveRuleBy(root.ruleId, -1)
                }
                MenuEntry {
                    objectName: "moveDown"
                    text: "Move Down"
                    enabled: root.index < root.count - 1
                    onTriggered: root.page.moveRuleBy(root.ruleId, 1)
                }
                MenuEntry {
                    objectName: "moveToTop"
                    text: "Move to Top"
                    enabled: root.index > 0
                    onTriggered: root.page.moveRuleTo(root.ruleId, 0)
                }
                MenuSeparator {}
                MenuEntry {
                    text: root.builtIn ? "Make an Editable Copy" : "Duplicate"
                    onTriggered: root.builtIn ? root.page.makeEditableCopy(root.ruleId)
                                              : root.page.duplicateRule(root.ruleId)
                }
                MenuEntry {
                    visible: !root.builtIn
                    height: visible ? implicitHeight : 0
                    text: "Delete"
                    palette.windowText: Theme.danger
                    onTriggered: root.page.deleteRule(root.ruleId)
                }
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        visible: root.index < root.count - 1
        color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.1)
    }
}
