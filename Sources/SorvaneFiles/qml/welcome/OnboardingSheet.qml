pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The welcome guide as a sheet over the main window, shown while AppModel.showOnboarding
// is true. Only the guide's own buttons close it; each showing makes a new guide.
Popup {
    id: root

    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    visible: AppModel.showOnboarding

    contentItem: Loader {
        active: root.visible
        focus: true
        sourceComponent: OnboardingView {
            focus: true
        }
    }
}
