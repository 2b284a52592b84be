pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The rule editor's panel: 720 wide, its groups stacked from the top.
Pane {
    id: root

    required property RuleEditorModel editor

    signal cancelRequested()
    signal saveRequested()

    implicitWidth: 720
    padding: 22
    background: Rectangle {
        radius: 10
        color: root.palette.window
        border.width: 1
        border.color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g, root.palette.windowText.b, 0.15)
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 14

        BrandHeading {
            size: 20
            text: root.editor.title
        }

        AppTextField {
            objectName: "ruleName"
            Layout.fillWidth: true
            placeholderText: "Rule name"
            font.pixelSize: 15
            text: root.editor.name
            onTextEdited: root.editor.name = text
            // The name comes selected, so typing replaces "New rule" or an example's name.
            Component.onCompleted: {
                forceActiveFocus()
                selectAll()
            }
        }

        GroupBox {
            Layout.fillWidth: true
            padding: 12
            ColumnLayout {
                width: parent.width
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Label { text: "When" }
                    ComboBox {
                        objectName: "matchPicker"
                        model: root.editor.matchLabels
                        currentIndex: root.editor.matchIndex
                        implicitContentWidthPolicy: ComboBox.WidestText
                        Accessible.name: "When"
                        onActivated: (index) => root.editor.matchIndex = index
                    }
                    Label { text: "of these are true:" }
                    Item { Layout.fillWidth: true }
                    MenuButton {
                        objectName: "addCondition"
                        text: "Add Condition"
                        entries: root.editor.fieldLabels
                        onChosen: (index) => root.editor.addCondition(index)
                    }
                }
                Label {
                    visible: root.editor.noConditions
                    text: "No conditions: this rule matches every item."
                    font.pixelSize: 12
                    color: root.palette.placeholderText
                }
                Repeater {
                    model: root.editor.conditions
                    delegate: ConditionRow {
                        ruleEditor: root.editor
                        Layout.fillWidth: true
                    }
                }
            }
        }

        GroupBox {
            Layout.fillWidth: true
            padding: 12
            ColumnLayout {
                width: parent.width
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Label { text: "Then:" }
                    Item { Layout.fillWidth: true }
                    MenuButton {
                        objectName: "addAction"
                        text: "Add Action"
                        entries: root.editor.actionLabels
                        onChosen: (index) => root.editor.addAction(index)
                    }
                }
                Repeater {
                    model: root.editor.actions
                    delegate: ActionRow {
                        ruleEditor: root.editor
                        Layout.fillWidth: true
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: root.editor.hint
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 10
                    color: root.palette.placeholderText
                }
            }
        }

        GroupBox {
            Layout.fillWidth: true
            padding: 12
            LiveTestBox {
                width: parent.width
                test: root.editor.liveTest
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Symbol {
                visible: root.editor.problem.length > 0
                name: "exclamationmark.circle"
                color: Theme.danger
                size: 14
            }
            Label {
                objectName: "problem"
                visible: root.editor.problem.length > 0
                text: root.editor.problem
                color: Theme.danger
                font.pixelSize: 12
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "cancel"
                text: "Cancel"
                onClicked: root.cancelRequested()
            }
            BrandButton {
                objectName: "saveRule"
                text: "Save Rule"
                enabled: root.editor.problem.length === 0
                onClicked: root.saveRequested()
            }
        }
    }
}
