pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A sheet of the main window: modal over the window's content, closed only by the view
// it shows (no click outside or Escape of its own), whose content is made anew for each
// `key` (a new preview or run is a new sheet with fresh view state). Open while `key`
// is not empty.
Popup {
    id: root

    property string key: ""
    property Component content: null
    readonly property Item shown: loader.item as Item

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // The window shades what lies behind (see ContentView).
    dim: false
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: root.key.length > 0

    onKeyChanged: {
        loader.active = false
        loader.active = root.key.length > 0
    }

    contentItem: Loader {
        id: loader
        focus: true
        active: root.key.length > 0
        sourceComponent: root.content
    }
}
