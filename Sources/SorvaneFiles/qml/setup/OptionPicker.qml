pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A row of a text naming a choice and its picker. Only a choice the user makes is
// reported; showing a value writes nothing.
RowLayout {
    id: root

    required property string text
    required property string name
    required property var choices
    required property int current
    signal chosen(int index)

    Layout.fillWidth: true
    spacing: 8

    Label {
        text: root.text
        Accessible.ignored: true
    }
    ComboBox {
        model: root.choices
        currentIndex: root.current
        implicitContentWidthPolicy: ComboBox.WidestText
        Accessible.name: root.name
        onActivated: (index) => root.chosen(index)
    }
    Item {
        Layout.fillWidth: true
    }
}
