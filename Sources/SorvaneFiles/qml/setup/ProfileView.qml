pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The folder-setup page: the header, this setup's suggested rules, the rules, automatic
// tidying, options and recent tidies cards, and removal. Every change is stored at once
// by the page's view model; there is no Save button. Made anew for each setup id.
Item {
    id: root

    required property string profileId
    // Whether a sheet or dialog of this page is above it (its keys are theirs then).
    readonly property bool covered: editor.status === Loader.Ready || confirm.visible

    ProfilePage {
        id: page

        objectName: "profilePage"
        profileId: root.profileId
    }

    ContentUnavailable {
        anchors.fill: parent
        visible: !page.found
        symbol: "folder"
        title: "Folder setup not found"
        text: "Choose a folder in the sidebar."
    }

    ScrollView {
        id: scroll

        anchors.fill: parent
        visible: page.found
        contentWidth: scroll.availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Item {
            implicitWidth: scroll.availableWidth
            implicitHeight: column.implicitHeight + 48

            ColumnLayout {
                id: column

                width: Math.min(parent.width, 900) - 48
                x: (parent.width - column.width) / 2
                y: 24
                spacing: 16

                SetupHeader {
                    page: page
                }
                Repeater {
                    model: page.suggestions
                    delegate: SuggestionCard {
                        page: page
                    }
                }
                RulesCard {
                    objectName: "rulesCard"
                    page: page
                }
                AutomationCard {
                    objectName: "automationCard"
                    page: page
                }
                OptionsCard {
                    objectName: "optionsCard"
                    page: page
                }
                RecentCard {
                    objectName: "recentCard"
                    page: page
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item {
                        Layout.fillWidth: true
                    }
                    BrandLinkButton {
                        text: "Remove This Folder Setup…"
                        color: Theme.danger
                        onClicked: confirm.open()
                    }
                }
            }
        }
    }

    // Return previews the setup, unless something is open above the page.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: page.found && !root.covered && AppModel.preview === null && AppModel.alert.length === 0
        onActivated: page.previewAndTidy()
    }

    // The rule editor, made anew for each rule it opens.
    Loader {
        id: editor

        anchors.fill: parent
        z: 10
    }
    Connections {
        target: page
        function onEditingChanged() {
            editor.source = ""
            if (page.editingRuleId.length > 0)
                editor.setSource(Qt.resolvedUrl("../rules/RuleEditor.qml"),
                                 { setupJson: page.draftJson, ruleJson: page.editingRuleJson,
                                   isNew: page.editingIsNew })
        }
    }
    Connections {
        target: editor.item
        ignoreUnknownSignals: true
        function onSaved(ruleJson) {
            page.mergeSavedRule(ruleJson)
            page.closeEditor()
        }
        function onCancelled() {
            page.closeEditor()
        }
    }

    Dialog {
        id: confirm

        anchors.centerIn: parent
        modal: true
        title: page.removeTitle
        // The title carries the setup's name: plain text only.
        header: Label {
            text: "Remove “" + Fmt.shown(page.name) + "”?"
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideRight
            padding: 16
            bottomPadding: 0
        }

        Label {
            width: 360
            text: "Only the setup is removed. No files are moved or deleted, and History keeps its undo records."
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: "Remove"
                palette.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    confirm.close()
                    page.removeSetup()
                }
            }
        }
    }
}
