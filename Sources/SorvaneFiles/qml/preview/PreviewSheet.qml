pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The preview sheet: the plan of a tidy before anything changes on disk, from looking
// through the folder to the plan or its failure; items left out one by one or by
// group; approved with Tidy, given up with Cancel or Close. Return presses the focused
// button, or Tidy (not for a preview asked for from outside); Escape cancels.
FocusScope {
    id: root

    // The preview shown: the app's open one.
    property PreviewState preview: AppModel.preview

    focus: true
    implicitWidth: 820
    implicitHeight: 600

    PreviewSheetModel {
        id: sheet
        preview: root.preview
    }

    function approve() {
        if (!sheet.showTidy) return
        if (sheet.tidyDestructive) confirm.open()
        else sheet.go()
    }

    Keys.onEscapePressed: sheet.cancel()
    Keys.onReturnPressed: (event) => root.pressDefault(event)
    Keys.onEnterPressed: (event) => root.pressDefault(event)

    function pressDefault(event) {
        if (!SheetKeys.pressFocused(root.Window.activeFocusItem, root) && sheet.tidyOnReturn) root.approve()
    }

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 18
            spacing: 12
            LogoMark { size: 34; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                BrandHeading {
                    objectName: "previewTitle"
                    Layout.fillWidth: true
                    size: 20
                    text: sheet.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "previewSubtitle"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: sheet.subtitle
                    textFormat: Text.PlainText
                    color: palette.placeholderText
                    elide: Text.ElideRight
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: sheet.state === "looking"
                running: visible
                Accessible.name: "Looking through the folder"
            }
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 480)
                visible: sheet.state === "failed" || sheet.state === "needsAccess" || sheet.state === "empty"
                spacing: 12
                ContentUnavailable {
                    Layout.fillWidth: true
                    symbol: sheet.placeholderSymbol
                    title: sheet.placeholderTitle
                    text: sheet.placeholderText
                }
                PrimaryButton {
                    objectName: "grantAccess"
                    Layout.alignment: Qt.AlignHCenter
                    visible: sheet.state === "needsAccess"
                    text: "Grant Access…"
                    onClicked: sheet.grantAccess()
                }
                BrandLinkButton {
                    objectName: "tryAgain"
                    Layout.alignment: Qt.AlignHCenter
                    visible: sheet.state === "needsAccess"
                    text: "Try Again"
                    color: Theme.accent
                    onClicked: sheet.tryAgain()
                }
            }
            ListView {
                id: list
                objectName: "previewList"
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                visible: sheet.state === "planned"
                clip: true
                reuseItems: true
                activeFocusOnTab: false
                model: sheet.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: PreviewRow {
                    width: ListView.view.width
                    rows: sheet.rows
                    sheet: sheet
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            AppButton {
                objectName: "saveAsSetup"
                visible: sheet.showSaveAsSetup
                text: "Save as a Folder Setup"
                onClicked: sheet.saveAsSetup()
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "cancelButton"
                text: sheet.cancelTitle
                onClicked: sheet.cancel()
            }
            PrimaryButton {
                id: tidy
                objectName: "tidyButton"
                visible: sheet.showTidy
                destructive: sheet.tidyDestructive
                text: sheet.tidyTitle
                onClicked: root.approve()
            }
        }
    }

    TrashConfirmation {
        id: confirm
        view: root
        title: sheet.trashQuestion
        onAccepted: sheet.go()
    }
}
