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
    readonly property bool covered: editorSheet.visible || confirm.visible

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

        objectName: "pageScroll"
        anchors.fill: parent
        visible: page.found
        // Covered by the editor, the page takes neither the keyboard's focus nor presses.
        enabled: !root.covered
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
                        objectName: "removeSetup"
                        text: "Remove This Folder Setup…"
                        color: Theme.danger
                        onClicked: confirm.open()
                    }
                }
            }
        }
    }

    // Return previews the setup, unless something is open above the page or the focused
    // control takes it (a button is pressed, a switch switched). With the focus nowhere in
    // particular, the window's Return is the page's.
    function pressDefault() {
        if (!page.found || root.covered) return
        if (!SheetKeys.pressFocused(root.Window.activeFocusItem, root)) page.previewAndTidy()
    }
    Keys.onReturnPressed: root.pressDefault()
    Keys.onEnterPressed: root.pressDefault()
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: page.found && !root.covered && AppModel.preview === null && AppModel.alert.length === 0
                 && (root.Window.activeFocusItem === null || root.Window.activeFocusItem === root.Window.contentItem)
        onActivated: page.previewAndTidy()
    }

    // The control Tab (or a screen reader) moves the focus to is scrolled into view.
    function showFocused(item) {
        let inside = item
        while (inside && inside !== column)
            inside = inside.parent
        if (!inside || !scroll.visible) return
        const flick = scroll.contentItem
        const top = item.mapToItem(flick.contentItem, 0, 0).y - 12
        const bottom = top + item.height + 24
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), bottom - flick.height)
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.showFocused(root.Window.activeFocusItem)
        }
    }

    // The rule editor: a sheet over the window, made anew for each rule it opens. Tab and
    // clicks stay in it until it is saved or cancelled.
    Popup {
        id: editorSheet

        objectName: "ruleEditorSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.Window.width - 24)
        height: Math.min(implicitHeight, root.Window.height - 24)
        modal: true
        dim: true
        focus: true
        padding: 0
        closePolicy: Popup.NoAutoClose
        visible: page.editingRuleId.length > 0

        // Made from its file: Qt 6.4's Loader cannot make a component bound to this one.
        contentItem: Loader {
            id: editor

            focus: true
        }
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

        objectName: "removeConfirmation"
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
            AppButton {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AppButton {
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
