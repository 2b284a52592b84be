pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The app's one alert: shown while AppModel.alert holds a message; "OK" clears it.
Dialog {
    id: root

    title: "Sorvane File"
    modal: true
    visible: AppModel.alert.length > 0
    width: Math.min(420, parent ? parent.width - 40 : 420)
    standardButtons: Dialog.Ok
    onClosed: AppModel.alert = ""

    Label {
        width: root.availableWidth
        wrapMode: Text.Wrap
        text: AppModel.alert
    }
}
