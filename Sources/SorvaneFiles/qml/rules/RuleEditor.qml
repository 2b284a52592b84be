pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// Placeholder until the rule editor is built: it takes the setup being edited and the rule,
// and answers with the saved rule or a cancel.
Pane {
    id: root

    required property string setupJson
    required property string ruleJson
    required property bool isNew

    signal saved(string ruleJson)
    signal cancelled()

    ContentUnavailable {
        anchors.fill: parent
        title: "Rule editor"
    }
}
