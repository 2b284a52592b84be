pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The sheet in which one rule of a setup is written: name, match mode, conditions,
// actions and the live test; its host shows it over the window. It edits its own working
// copy; only "Save Rule" hands the rule over. Escape cancels, Return saves.
Item {
    id: root

    required property string setupJson
    required property string ruleJson
    required property bool isNew

    signal saved(string ruleJson)
    signal cancelled()

    function save() {
        const json = editor.savedRuleJson()
        if (json.length > 0)
            root.saved(json)
    }

    RuleEditorModel {
        id: editor
        setupJson: root.setupJson
        ruleJson: root.ruleJson
        isNew: root.isNew
    }

    // Keys reach the sheet from the control that has the focus: Return presses a focused
    // button (so Cancel cancels), otherwise it saves a rule that has no problem.
    function pressDefault() {
        if (!SheetKeys.pressFocused(root.Window.activeFocusItem, root) && editor.problem.length === 0)
            root.save()
    }
    Keys.onEscapePressed: root.cancelled()
    Keys.onReturnPressed: root.pressDefault()
    Keys.onEnterPressed: root.pressDefault()

    implicitWidth: sheet.implicitWidth
    implicitHeight: sheet.implicitHeight

    // The sheet grows with its content; only a window too short for it scrolls.
    ScrollView {
        id: scroller
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (root.height - height) / 2)
        width: Math.min(sheet.implicitWidth, root.width)
        height: Math.min(sheet.implicitHeight, root.height)
        contentWidth: sheet.implicitWidth
        contentHeight: sheet.implicitHeight

        RuleEditorSheet {
            id: sheet
            editor: editor
            onCancelRequested: root.cancelled()
            onSaveRequested: root.save()
        }
    }
}
