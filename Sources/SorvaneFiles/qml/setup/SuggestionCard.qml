pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A rule the learner suggests for this setup, with the choice to add it or not.
Card {
    id: root

    required property ProfilePage page
    required property var modelData

    Layout.fillWidth: true

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Symbol {
            name: "lightbulb"
            color: Theme.accent
            size: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.modelData.summary)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: "Add a rule that does this for you? The preview shows what it would move first."
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: palette.placeholderText
            }
        }
        AppButton {
            text: "Add Rule"
            onClicked: root.page.acceptSuggestion(root.modelData.id)
        }
        AppButton {
            text: "No Thanks"
            onClicked: root.page.dismissSuggestion(root.modelData.id)
        }
    }
}
