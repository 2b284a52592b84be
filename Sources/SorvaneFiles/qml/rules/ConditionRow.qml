pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One condition as a sentence: field, test, value, unit, and a remove button. Everything
// shown comes from the row's roles; every choice goes to the editor, which rewrites the
// row in place.
RowLayout {
    id: root

    required property RuleEditorModel ruleEditor
    required property int index
    required property string conditionId
    required property int fieldIndex
    required property int opIndex
    required property var opLabels
    required property string value
    required property var units
    required property int unitIndex
    required property bool showsOld
    required property string valueEditor
    required property bool freeWidth
    required property string placeholder
    required property int itemTypeIndex
    required property string kindsTitle
    required property var kindChoices

    ComboBox {
        Layout.preferredWidth: 140
        model: root.ruleEditor.fieldLabels
        currentIndex: root.fieldIndex
        Accessible.name: "Condition"
        onActivated: (index) => root.ruleEditor.setConditionField(root.index, index)
    }
    ComboBox {
        Layout.preferredWidth: 150
        model: root.opLabels
        currentIndex: root.opIndex
        Accessible.name: "Test"
        onActivated: (index) => root.ruleEditor.setConditionOp(root.index, index)
    }
    AppTextField {
        visible: root.valueEditor === "text" || root.valueEditor === "amount"
        Layout.fillWidth: root.freeWidth
        Layout.preferredWidth: root.freeWidth ? -1 : 70
        placeholderText: root.placeholder
        text: root.value
        Accessible.name: "Value"
        onTextEdited: root.ruleEditor.setConditionValue(root.index, text)
    }
    ComboBox {
        visible: root.valueEditor === "itemType"
        model: root.ruleEditor.itemTypeLabels
        currentIndex: root.itemTypeIndex
        implicitContentWidthPolicy: ComboBox.WidestText
        Accessible.name: "Type"
        onActivated: (index) => root.ruleEditor.setConditionItemType(root.index, index)
    }
    KindsMenu {
        visible: root.valueEditor === "kinds"
        title: root.kindsTitle
        choices: root.kindChoices
        onChosen: (kind) => root.ruleEditor.chooseKind(root.index, kind)
    }
    ComboBox {
        visible: root.units.length > 0
        Layout.preferredWidth: 90
        model: root.units
        currentIndex: root.unitIndex
        Accessible.name: "Unit"
        onActivated: (index) => root.ruleEditor.setConditionUnit(root.index, index)
    }
    Label {
        visible: root.showsOld
        text: "old"
    }
    Item {
        visible: !root.freeWidth
        Layout.fillWidth: true
    }
    SymbolButton {
        symbol: "minus.circle"
        Accessible.name: "Remove this condition"
        onClicked: root.ruleEditor.removeCondition(root.conditionId)
    }
}
