pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// Placeholder until this screen is built.
Pane {
    id: root

    padding: 0

    ContentUnavailable {
        anchors.fill: parent
        title: "Duplicates"
    }
}
