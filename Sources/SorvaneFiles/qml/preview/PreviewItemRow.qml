pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// An item of the plan: its switch, kind symbol, name (and note), and where it goes;
// dimmed while left out. Its menu (right click, the menu key or a long press) reveals
// it, looks at it, or leaves it alone from now on.
RowLayout {
    id: root

    required property string name
    required property string detail
    required property string note
    required property bool noteDanger
    required property bool include
    required property bool destructive
    required property string kind
    required property string symbol

    signal switched(bool value)
    signal reveal()
    signal quickLook()
    signal leaveAlone()

    spacing: 8
    opacity: root.include ? 1 : 0.45

    IncludeSwitch {
        accessibleName: "Tidy " + root.name
        isOn: root.include
        onSwitched: (value) => root.switched(value)
        Keys.onMenuPressed: menu.popup()
    }
    Symbol {
        Layout.preferredWidth: 18
        name: root.symbol
        color: Theme.kindColor(root.kind)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        Label {
            Layout.fillWidth: true
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Label {
            Layout.fillWidth: true
            visible: root.note.length > 0
            text: root.note
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: root.noteDanger ? Theme.danger : palette.placeholderText
            elide: Text.ElideRight
        }
    }
    Label {
        Layout.maximumWidth: 320
        text: root.detail
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: root.destructive ? Theme.danger : Theme.accent
        elide: Text.ElideMiddle
        maximumLineCount: 1
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => menu.popup(point.position.x, point.position.y)
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onLongPressed: menu.popup()
    }

    AppMenu {
        id: menu
        MenuEntry {
            text: "Show in File Manager"
            onTriggered: root.reveal()
        }
        MenuEntry {
            text: "Quick Look"
            onTriggered: root.quickLook()
        }
        MenuSeparator {}
        MenuEntry {
            text: "Always Leave This Alone"
            onTriggered: root.leaveAlone()
        }
    }
}
