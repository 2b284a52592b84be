pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The app's one alert: shown while AppModel.alert holds a message; "OK" clears it. OK
// takes the keyboard focus, so Return or Space presses it, and Escape closes the alert.
Dialog {
    id: root

    title: "Sorvane File"
    modal: true
    focus: true
    visible: AppModel.alert.length > 0
    width: Math.min(420, parent ? parent.width - 40 : 420)
    closePolicy: Popup.CloseOnEscape
    onOpened: ok.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: AppModel.alert = ""

    Label {
        objectName: "alertText"
        width: root.availableWidth
        wrapMode: Text.Wrap
        // Alerts quote names from links, files and folders: plain text, with their
        // direction marks and invisible characters shown.
        textFormat: Text.PlainText
        text: Fmt.shown(AppModel.alert)
    }

    footer: DialogButtonBox {
        AppButton {
            id: ok

            objectName: "ok"
            text: "OK"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: root.close()
        }
    }
}
