pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The welcome guide: what the app promises, a safe demo, and adding the first folder,
// with Back, Skip and Next. Every finishing button stores that the guide was seen, closes
// it and then starts its own work. A guide shown again is a new one, on its first page.
Pane {
    id: root

    // View state: the page shown; 0 the welcome, 1 the demo, anything else the first
    // folder.
    property int step: 0

    readonly property var pages: [
        { heading: "Welcome to Sorvane File",
          body: "Your Downloads and Desktop stay tidy on their own, and you can always see, and undo, exactly what moved." },
        { heading: "Try it safely first",
          body: "Make a messy sample folder, tidy it, then press Undo to watch everything go back. Your own files aren’t touched." },
        { heading: "Add your first folder",
          body: "Nothing moves until you press Tidy in the preview." }
    ]
    readonly property int page: root.step === 0 || root.step === 1 ? root.step : 2

    function next() {
        if (root.step <= 1) root.step = root.step + 1
    }
    // A page change can hide the focused button (Next on the last page, Back on the
    // first): the focus then moves to the page's first shown button, never stays on a
    // hidden one.
    function keepFocusShown() {
        const focused = root.Window.activeFocusItem
        if (focused && focused !== root && focused.visible) return
        if (nextButton.visible) nextButton.forceActiveFocus(Qt.TabFocusReason)
        else if (folderChoices.count > 0) folderChoices.itemAt(0).forceActiveFocus(Qt.TabFocusReason)
        else chooseButton.forceActiveFocus(Qt.TabFocusReason)
    }

    onStepChanged: Qt.callLater(root.keepFocusShown)

    implicitWidth: 520
    width: 520
    padding: 30
    font.pixelSize: 13
    focus: true
    // Return is Next's unless a focused button takes it; Escape skips the guide.
    Keys.onReturnPressed: root.next()
    Keys.onEnterPressed: root.next()
    Keys.onEscapePressed: guide.finish()
    Accessible.role: Accessible.Dialog
    Accessible.name: root.pages[root.page].heading

    OnboardingGuide {
        id: guide
    }

    contentItem: ColumnLayout {
        spacing: 18

        LogoMark {
            Layout.alignment: Qt.AlignHCenter
            size: 56
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            BrandHeading {
                objectName: "heading"
                Layout.alignment: Qt.AlignHCenter
                size: 24
                text: root.pages[root.page].heading
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: root.palette.placeholderText
                text: root.pages[root.page].body
            }
        }

        ColumnLayout {
            objectName: "promises"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 10
            visible: root.page === 0

            PromiseRow {
                symbol: "eye"
                title: "See before it happens"
                text: "Every tidy starts with a preview. Untick anything you want left alone."
            }
            PromiseRow {
                symbol: "arrow.uturn.backward"
                title: "Undo anything, any time"
                text: "Every change is recorded first, so it can be undone even weeks later."
            }
            PromiseRow {
                symbol: "trash.slash"
                title: "Never deletes"
                text: "At most, rules move items to the Trash, and only if you set them up to."
            }
            PromiseRow {
                symbol: "lock.shield"
                title: "Stays on your computer"
                text: "No account, no uploads, no tracking."
            }
        }

        PrimaryButton {
            objectName: "demo"
            Layout.alignment: Qt.AlignHCenter
            visible: root.page === 1
            text: "Make a Demo Folder and Preview It"
            onClicked: guide.makeDemo()
        }

        RowLayout {
            objectName: "folders"
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            visible: root.page === 2

            Repeater {
                id: folderChoices

                model: guide.quickChoices
                delegate: AppButton {
                    required property var modelData
                    horizontalPadding: 12
                    text: modelData.title
                    onClicked: guide.addFolder(modelData.path)
                }
            }
            AppButton {
                id: chooseButton

                objectName: "chooseFolder"
                horizontalPadding: 12
                text: "Choose…"
                // The chooser runs its own event loop: opened after the press is answered,
                // so a screen reader's press does not wait for the chooser to close.
                onClicked: Qt.callLater(guide.chooseFolder)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            AppButton {
                objectName: "back"
                text: "Back"
                visible: root.step >= 1
                onClicked: root.step = root.step - 1
            }
            Item {
                Layout.fillWidth: true
            }
            BrandLinkButton {
                objectName: "skip"
                text: "Skip"
                color: Theme.accent
                onClicked: guide.finish()
            }
            BrandButton {
                id: nextButton

                objectName: "next"
                text: "Next"
                visible: root.step <= 1
                onClicked: root.next()
            }
        }
    }
}
