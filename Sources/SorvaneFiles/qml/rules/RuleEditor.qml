pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The sheet in which one rule of a setup is written: name, match mode, conditions,
// actions and the live test, over the page it was opened from. It edits its own working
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

    Shortcut {
        sequences: ["Escape"]
        enabled: AppModel.alert.length === 0
        onActivated: root.cancelled()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: AppModel.alert.length === 0 && editor.problem.length === 0
        onActivated: root.save()
    }

    // The page below takes no clicks while the sheet is open.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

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
