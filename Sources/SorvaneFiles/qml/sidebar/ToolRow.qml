pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A tool of the sidebar (History, Duplicates, Help): chosen, it becomes the selection.
ItemDelegate {
    id: root

    required property string symbol
    required property int kind

    Layout.fillWidth: true
    Layout.leftMargin: 8
    Layout.rightMargin: 8
    highlighted: AppModel.selectionKind === root.kind
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.text
    icon.source: Theme.symbolSource(root.symbol, root.highlighted ? palette.highlightedText : Theme.accent)
    onClicked: AppModel.select(root.kind, "")
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
}
