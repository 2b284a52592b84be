pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A tool of the sidebar (History, Duplicates, Help): chosen, it becomes the selection.
SidebarRow {
    id: root

    required property string title
    required property string symbol
    required property int kind

    Layout.fillWidth: true
    highlighted: AppModel.selectionKind === root.kind
    Accessible.name: root.title
    onClicked: AppModel.select(root.kind, "")

    contentItem: RowLayout {
        spacing: 8
        Symbol {
            name: root.symbol
            color: root.highlighted ? root.selectedInk : Theme.accent
        }
        Label {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: root.ink
        }
    }
}
