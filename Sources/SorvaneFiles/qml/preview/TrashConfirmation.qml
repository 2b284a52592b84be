pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The question before a tidy that sends items to the Trash: one destructive button and
// Cancel. Return does not press the destructive button unless it has the focus; Escape
// and Cancel close the question and nothing happens.
Dialog {
    id: root

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 420
    padding: 20
    closePolicy: Popup.CloseOnEscape
    // Cancel takes the focus each time the question opens, so Return gives it up.
    onOpened: cancel.forceActiveFocus()

    // The sheet the question stands over. Qt 6.4 hands a change of appearance down to a
    // popup's controls late or not at all, so the question takes its colours from the sheet.
    required property Item view

    background: Rectangle {
        radius: 10
        color: root.view.palette.base
        border.width: 1
        border.color: root.view.palette.mid
    }

    contentItem: ColumnLayout {
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            color: root.view.palette.windowText
        }
        Label {
            Layout.fillWidth: true
            text: "They stay in the Trash until you empty it, and Undo puts them back."
            wrapMode: Text.Wrap
            color: root.view.palette.placeholderText
        }
    }
    header: null
    footer: DialogButtonBox {
        id: buttons
        leftPadding: 20
        rightPadding: 20
        bottomPadding: 16
        background: null
        Keys.onReturnPressed: if (!SheetKeys.pressFocused(buttons.Window.activeFocusItem, buttons)) root.reject()
        Keys.onEnterPressed: if (!SheetKeys.pressFocused(buttons.Window.activeFocusItem, buttons)) root.reject()
        AppButton {
            id: cancel
            objectName: "confirmCancel"
            text: "Cancel"
            focus: true
            palette.button: root.view.palette.button
            palette.buttonText: root.view.palette.buttonText
            palette.window: root.view.palette.window
            palette.mid: root.view.palette.mid
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        PrimaryButton {
            objectName: "confirmTrash"
            text: "Tidy and Move to Trash"
            destructive: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
