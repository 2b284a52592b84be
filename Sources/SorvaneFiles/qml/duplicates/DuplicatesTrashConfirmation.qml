pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The question before the extra copies go to the Trash. Cancel is the default: Return
// and Escape only close it; the Trash needs its own button.
Dialog {
    id: root

    signal confirmed()

    modal: true
    closePolicy: Popup.CloseOnEscape
    width: 420
    padding: 20

    header: BrandHeading {
        padding: 20
        bottomPadding: 0
        size: 15
        wrapMode: Text.Wrap
        text: root.title
    }
    contentItem: Label {
        wrapMode: Text.Wrap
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
        Button {
            id: cancel

            text: "Cancel"
            focus: true
            onClicked: root.close()
            Keys.onReturnPressed: root.close()
        }
        PrimaryButton {
            destructive: true
            text: "Move to Trash"
            onClicked: {
                root.close()
                root.confirmed()
            }
        }
        }
    }
    onOpened: cancel.forceActiveFocus()
}
