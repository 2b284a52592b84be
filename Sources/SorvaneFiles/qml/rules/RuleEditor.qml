pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
<<<<<<< HEAD
import Sorvane

// Placeholder until the rule editor is built: it takes the setup being edited and the rule,
// and answers with the saved rule or a cancel.
Pane {
=======
import QtQuick.Layouts
import Sorvane

// The sheet in which one rule of a setup is written: name, match mode, conditions,
// actions and the live test, over the page it was opened from. It edits its own working
// copy; only "Save Rule" hands the rule over. Escape cancels, Return saves.
Item {
>>>>>>> d9792f0 (The rule editor: a working copy of the rule with every check before saving, condition rows with a value editor per field and a menu of several kinds, action rows, and a live test that scans the setup's folder once per opening and matches the rule again on every change (matching that reads the disk runs away from the main thread, newest request only); rule files imported at the top of a setup's draft and exported under the setup's name through new open and save questions of the dialog port, read capped in size and written atomically)
    id: root

    required property string setupJson
    required property string ruleJson
    required property bool isNew

    signal saved(string ruleJson)
    signal cancelled()

<<<<<<< HEAD
    ContentUnavailable {
        anchors.fill: parent
        title: "Rule editor"
=======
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
>>>>>>> d9792f0 (The rule editor: a working copy of the rule with every check before saving, condition rows with a value editor per field and a menu of several kinds, action rows, and a live test that scans the setup's folder once per opening and matches the rule again on every change (matching that reads the disk runs away from the main thread, newest request only); rule files imported at the top of a setup's draft and exported under the setup's name through new open and save questions of the dialog port, read capped in size and written atomically)
    }
}
