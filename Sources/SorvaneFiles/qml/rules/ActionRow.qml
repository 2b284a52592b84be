pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One action: its kind, its value (or the Trash warning) and a remove button.
RowLayout {
    id: root

    required property RuleEditorModel ruleEditor
    required property int index
    required property string actionId
    required property int kindIndex
    required property string value
    required property bool isTrash
    required property string placeholder

    ComboBox {
        Layout.preferredWidth: 170
        model: root.ruleEditor.actionLabels
        currentIndex: root.kindIndex
        Accessible.name: "Action"
        onActivated: (index) => root.ruleEditor.setActionKind(root.index, index)
    }
    Label {
        visible: root.isTrash
        Layout.fillWidth: true
        text: "Items go to the Trash. You can put them back with Undo until the Trash is emptied."
        wrapMode: Text.Wrap
        font.pixelSize: 10
        color: Theme.danger
    }
    AppTextField {
        visible: !root.isTrash
        Layout.fillWidth: true
        placeholderText: root.placeholder
        text: root.value
        Accessible.name: "Action value"
        onTextEdited: root.ruleEditor.setActionValue(root.index, text)
    }
    SymbolButton {
        symbol: "minus.circle"
        Accessible.name: "Remove this action"
        onClicked: root.ruleEditor.removeAction(root.actionId)
    }
}
