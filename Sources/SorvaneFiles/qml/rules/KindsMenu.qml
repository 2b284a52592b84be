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

    readonly property alias menu: menu

    objectName: "kinds"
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
                // Closed before the choice rebuilds the entries, which would drop the
                // menu's own close and leave it open.
                onTriggered: {
                    const kind = modelData.raw
                    menu.close()
                    root.chosen(kind)
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
