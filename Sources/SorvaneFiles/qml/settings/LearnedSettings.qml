pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The Learned tab: the learning switch, rule suggestions to add or dismiss, what has been
// learned with a forget button each, and resetting everything after a confirmation.
Pane {
    id: root

    // View state: the reset confirmation is shown.
    property bool confirmReset: false

    function load() {
        tab.refresh()
    }

    padding: 20

    LearnedTab {
        id: tab
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Switch {
            objectName: "learn"
            text: "Learn from what I do"
            checked: tab.learningEnabled
            padding: 0
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            onToggled: tab.learningEnabled = checked
        }
        Label {
            Layout.fillWidth: true
            text: "Sorvane File notices when you put something back with Undo, move a filed item somewhere else, or keep filing the same sort of item by hand. It stays on this computer and is never sent anywhere."
            font.pixelSize: 11
            color: root.palette.placeholderText
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            objectName: "suggestions"
            Layout.fillWidth: true
            spacing: 8
            visible: tab.suggestions.length > 0

            Label {
                text: "Suggested rules"
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 104)
                clip: true
                spacing: 6
                model: tab.suggestions
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { Accessible.name: "Scroll the learned suggestions" }
                delegate: RowLayout {
                    id: suggestion

                    required property var modelData

                    width: ListView.view.width
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: Fmt.shown(suggestion.modelData.summary)
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: Fmt.shown(suggestion.modelData.detail)
                            font.pixelSize: 11
                            color: root.palette.placeholderText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    AppButton {
                        text: "Add Rule"
                        Accessible.description: suggestion.modelData.summary
                        onClicked: tab.acceptSuggestion(suggestion.modelData.id)
                    }
                    AppButton {
                        text: "Dismiss"
                        Accessible.description: suggestion.modelData.summary
                        onClicked: tab.dismissSuggestion(suggestion.modelData.id)
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g, root.palette.windowText.b, 0.12)
            }
        }

        Label {
            text: "What Sorvane File has learned"
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "nothingYet"
            text: "Nothing yet."
            color: root.palette.placeholderText
            visible: tab.lessons.length === 0
        }
        Item {
            Layout.fillHeight: true
            visible: tab.lessons.length === 0
        }
        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: tab.lessons.length > 0
            padding: 1
            background: Rectangle {
                radius: 6
                color: root.palette.base
                border.width: 1
                border.color: Qt.rgba(root.palette.windowText.r, root.palette.windowText.g, root.palette.windowText.b, 0.12)
            }

            ListView {
                objectName: "lessons"
                anchors.fill: parent
                clip: true
                model: tab.lessons
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { Accessible.name: "Scroll the learned lessons" }
                delegate: Control {
                    id: lesson

                    required property var modelData
                    required property int index

                    width: ListView.view.width
                    padding: 8
                    background: Rectangle {
                        color: lesson.index % 2 === 1 ? root.palette.alternateBase : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                            text: Fmt.shown(lesson.modelData.summary)
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                            text: Fmt.shown(lesson.modelData.detail)
                                font.pixelSize: 11
                                color: root.palette.placeholderText
                                wrapMode: Text.Wrap
                            }
                        }
                        SymbolButton {
                            objectName: "forget"
                            symbol: "minus.circle"
                            text: "Forget this"
                            Accessible.name: lesson.modelData.forgetLabel
                            onClicked: tab.forget(lesson.modelData.id)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            AppButton {
                objectName: "reset"
                horizontalPadding: 12
                text: "Reset Everything Learned…"
                enabled: tab.canReset
                onClicked: root.confirmReset = true
            }
        }
    }

    Dialog {
        id: confirm

        objectName: "confirmReset"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 40)
        modal: true
        title: "Forget everything Sorvane File has learned?"
        visible: root.confirmReset
        onClosed: root.confirmReset = false

        Label {
            // Wrapped at the dialog's width, so its height does not feed back into it.
            width: confirm.availableWidth
            text: "Your rules and files aren’t changed. “Always Leave This Alone” choices are forgotten too."
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            AppButton {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AppButton {
                objectName: "confirmResetButton"
                text: "Reset"
                palette.button: Theme.destructiveFill
                palette.buttonText: "white"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    tab.reset()
                    confirm.close()
                }
            }
        }
    }
}
