pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The welcome guide as a sheet over the main window's content, shown while
// AppModel.showOnboarding is true. Only the guide's own buttons (and Escape, which skips)
// close it; each showing makes a new guide. The content beneath is dimmed and takes no
// clicks, while the menu bar stays usable (Settings, Quit). The sheet is part of the
// window's own content, not a popup, so it takes the window's colours through every
// change of appearance.
FocusScope {
    id: root

    visible: AppModel.showOnboarding
    focus: root.visible
    onVisibleChanged: if (root.visible) root.forceActiveFocus(Qt.PopupFocusReason)
    // Shown from the start on a first launch, when no change of visibility comes: the
    // keys must reach the guide before anything is clicked.
    Component.onCompleted: if (root.visible) root.forceActiveFocus(Qt.PopupFocusReason)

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

    Loader {
        id: sheet

        anchors.centerIn: parent
        active: root.visible
        focus: true
        source: "OnboardingView.qml"
    }
}
