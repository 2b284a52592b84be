pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A button that opens a menu of `entries` below it and reports the chosen one's index.
Button {
    id: root

    property var entries: []

    signal chosen(int index)

    Accessible.name: root.text
    Accessible.onPressAction: menu.open()
    onClicked: menu.open()

    Menu {
        id: menu
        y: root.height

        Instantiator {
            model: root.entries
            delegate: MenuItem {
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
