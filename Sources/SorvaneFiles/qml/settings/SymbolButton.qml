pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// A borderless button that shows only a symbol. `text` is its label (shown as a tool tip);
// give it an accessible name that says what it acts on.
AppButton {
    id: root

    required property string symbol
    property color tint: root.palette.placeholderText

    flat: true
    padding: 4
    ToolTip.visible: root.hovered && root.text.length > 0
    ToolTip.text: root.text
    ToolTip.delay: 600

    contentItem: Item {
        implicitWidth: 16
        implicitHeight: 16
        Symbol {
            anchors.centerIn: parent
            name: root.symbol
            color: root.hovered || root.visualFocus ? Theme.accent : root.tint
            size: 16
        }
    }
}
