pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The question before the extra copies go to the Trash. Cancel has the focus: Return
// presses the focused button and Escape closes, so the Trash needs its own button.
Dialog {
    id: root

    // The view the question stands over. Qt 6.4 hands a change of appearance down to a
    // popup's controls a step late, so the question takes its colours from the view.
    required property Item view

    signal confirmed()

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: 420
    padding: 20
    topPadding: 16

    palette.shadow: root.view.palette.shadow

    background: Rectangle {
        radius: 10
        color: root.view.palette.base
        border.width: 1
        border.color: root.view.palette.mid
    }

    header: BrandHeading {
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        size: 15
        wrapMode: Text.Wrap
        color: root.view.palette.windowText
        text: root.title
    }
    contentItem: Label {
        id: message

        wrapMode: Text.Wrap
        color: root.view.palette.windowText
        text: "One copy of each file stays. History can put the others back until you empty the Trash."
    }
    footer: Pane {
        background: null
        padding: 20
        topPadding: 0

        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            AppButton {
                id: cancel

                horizontalPadding: 12
                verticalPadding: 5
                objectName: "confirmCancel"
                text: "Cancel"
                focus: true
                palette.button: root.view.palette.button
                palette.buttonText: root.view.palette.buttonText
                palette.light: root.view.palette.light
                palette.midlight: root.view.palette.midlight
                palette.mid: root.view.palette.mid
                palette.dark: root.view.palette.dark
                palette.highlight: root.view.palette.highlight
                palette.windowText: root.view.palette.windowText
                onClicked: root.close()
            }
            PrimaryButton {
                objectName: "confirmTrash"
                destructive: true
                text: "Move to Trash"
                onClicked: {
                    root.close()
                    root.confirmed()
                }
            }
        }
    }
    onOpened: cancel.forceActiveFocus(Qt.PopupFocusReason)
}
