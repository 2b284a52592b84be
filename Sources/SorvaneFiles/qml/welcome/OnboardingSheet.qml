pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The welcome guide as a sheet over the main window's content, shown while
// AppModel.showOnboarding is true. Only the guide's own buttons close it; each showing
// makes a new guide. The content beneath is dimmed and takes no clicks, while the menu bar
// stays usable (Settings, Quit).
Item {
    id: root

    visible: AppModel.showOnboarding

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.3)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Popup {
        id: sheet

        anchors.centerIn: parent
        modal: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        focus: true
        visible: AppModel.showOnboarding

        contentItem: Loader {
            active: sheet.visible
            focus: true
            source: "OnboardingView.qml"
        }
    }
}
