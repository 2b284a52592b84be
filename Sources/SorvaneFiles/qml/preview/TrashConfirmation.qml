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

    contentItem: ColumnLayout {
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: "They stay in the Trash until you empty it, and Undo puts them back."
            wrapMode: Text.Wrap
            color: palette.placeholderText
        }
    }
    header: null
    footer: DialogButtonBox {
        id: buttons
        leftPadding: 20
        rightPadding: 20
        bottomPadding: 16
        Keys.onReturnPressed: if (!SheetKeys.pressFocused(buttons.Window.activeFocusItem, buttons)) root.reject()
        Keys.onEnterPressed: if (!SheetKeys.pressFocused(buttons.Window.activeFocusItem, buttons)) root.reject()
        AppButton {
            id: cancel
            objectName: "confirmCancel"
            text: "Cancel"
            focus: true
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
