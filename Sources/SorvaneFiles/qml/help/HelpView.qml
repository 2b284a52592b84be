pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// Help: the topics on the left, the chosen topic's text on the right. The text can be
// selected and copied. Ctrl+click on the chosen topic (or Escape in the list) clears the
// choice, which leaves the right pane empty.
SplitView {
    id: root

    // View state: the chosen topic's title, empty for none. Whoever makes the view gives
    // the first value.
    property string topic: ""

    function step(delta) {
        const next = list.currentIndex < 0 ? 0 : Math.min(topics.count - 1, Math.max(0, list.currentIndex + delta))
        root.topic = topics.titleAt(next)
    }

    orientation: Qt.Horizontal
    font.pixelSize: 13
    // The fixed violet keeps white text readable on a selected row in both appearances.
    palette.highlight: Theme.violet
    palette.highlightedText: "white"
    background: Rectangle {
        color: root.palette.window
    }

    HelpTopicList {
        id: topics
    }

    ListView {
        id: list

        objectName: "topics"
        SplitView.minimumWidth: 200
        SplitView.preferredWidth: 220
        SplitView.maximumWidth: 260
        clip: true
        model: topics
        currentIndex: topics.indexOf(root.topic)
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        topMargin: 8
        bottomMargin: 8
        Accessible.role: Accessible.List
        Accessible.name: "Help topics"

        Rectangle {
            parent: list
            anchors.fill: parent
            z: -1
            color: root.palette.base
        }

        Keys.onUpPressed: root.step(-1)
        Keys.onDownPressed: root.step(1)
        Keys.onEscapePressed: root.topic = ""

        delegate: ItemDelegate {
            id: row

            required property string title
            required property string symbol
            required property int index

            width: ListView.view.width
            highlighted: ListView.isCurrentItem
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.ListItem
            Accessible.name: row.title
            Accessible.selected: row.highlighted

            // The click's own modifiers: the application object has no keyboard state to ask.
            MouseArea {
                anchors.fill: parent
                onClicked: mouse => root.topic = (row.highlighted && (mouse.modifiers & Qt.ControlModifier)) ? "" : row.title
            }

            contentItem: RowLayout {
                spacing: 8
                Symbol {
                    name: row.symbol
                    color: row.highlighted ? row.palette.highlightedText : Theme.accent
                    size: 16
                }
                Label {
                    Layout.fillWidth: true
                    text: row.title
                    color: row.highlighted ? row.palette.highlightedText : row.palette.windowText
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    ScrollView {
        id: pane

        objectName: "topicPane"
        SplitView.fillWidth: true
        contentWidth: availableWidth
        contentHeight: stack.visible ? stack.implicitHeight + 56 : 0
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ScrollBar.vertical.Accessible.name: "Scroll the help text"
        ScrollBar.horizontal.Accessible.name: "Scroll the help text sideways"

        ColumnLayout {
            id: stack

            readonly property var shown: topics.topic(root.topic)

            objectName: "topicStack"
            x: 28
            y: 28
            width: Math.max(0, Math.min(pane.availableWidth - 56, 680))
            spacing: 14
            visible: root.topic.length > 0

            RowLayout {
                spacing: 8
                Accessible.role: Accessible.Heading
                Accessible.name: stack.shown.title ?? ""
                Symbol {
                    name: stack.shown.symbol ?? ""
                    color: Theme.accent
                    size: 22
                }
                BrandHeading {
                    text: stack.shown.title ?? ""
                    size: 22
                    color: Theme.accent
                }
            }
            TextEdit {
                id: body

                objectName: "topicText"
                Layout.fillWidth: true
                text: stack.shown.text ?? ""
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                persistentSelection: true
                activeFocusOnTab: true
                font: root.font
                color: root.palette.windowText
                selectionColor: root.palette.highlight
                selectedTextColor: root.palette.highlightedText
                Accessible.role: Accessible.StaticText
                Accessible.name: stack.shown.title ?? ""
                Accessible.description: body.text
                onTextChanged: LineSpacing.apply(body.textDocument, 4)
                Component.onCompleted: LineSpacing.apply(body.textDocument, 4)
            }
        }
    }
}
