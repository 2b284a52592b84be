pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// A button that opens a menu of `entries` below it and reports the chosen one's index.
AppButton {
    id: root

    property var entries: []

    signal chosen(int index)

    onClicked: menu.open()

    AppMenu {
        id: menu
        y: root.height

        Instantiator {
            model: root.entries
            delegate: MenuEntry {
                required property string modelData
                required property int index
                text: modelData
                Accessible.name: modelData
                onTriggered: root.chosen(index)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
