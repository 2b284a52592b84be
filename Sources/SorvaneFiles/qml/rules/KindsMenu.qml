pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// The kinds of a kind condition: a button titled with the chosen kinds, opening a menu of
// every kind with the chosen ones ticked.
AppButton {
    id: root

    property string title: ""
    property var choices: []

    signal chosen(string kind)

    text: root.title
    Accessible.name: "Kinds"
    onClicked: menu.open()

    AppMenu {
        id: menu
        y: root.height

        Instantiator {
            model: root.choices
            delegate: MenuEntry {
                required property var modelData
                text: modelData.label
                checkable: true
                checked: modelData.checked
                Accessible.name: modelData.label
                onTriggered: root.chosen(modelData.raw)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
