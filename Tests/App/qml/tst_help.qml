import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The help screen: its list, the empty pane, the width cap and selectable text.
Item {
    id: top

    width: 1400
    height: 700

    MenuCommands {
        id: menuCommands
    }
    Component {
        id: content
        ContentView {
            anchors.fill: parent
            commands: menuCommands
        }
    }
    Component {
        id: help
        HelpView {
            anchors.fill: parent
            topic: "Getting started"
        }
    }

    TestCase {
        id: test

        name: "Help"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function test_the_main_windows_help_opens_on_the_first_topic() {
            AppModel.showOnboarding = false
            const view = createTemporaryObject(content, top)
            AppModel.select(AppModel.HelpSelection)
            const list = findChild(view, "topics")
            verify(list)
            compare(list.currentIndex, 0)
            AppModel.select(AppModel.NoSelection)
            tryVerify(function() { return !findChild(view, "topics") })
        }

        function test_the_privacy_settings_open_the_permissions_topic_even_over_shown_help() {
            AppModel.showOnboarding = false
            const view = createTemporaryObject(content, top)
            AppModel.openPrivacySettings()
            let list = findChild(view, "topics")
            verify(list)
            compare(list.currentIndex, 9)
            compare(AppModel.helpTopic, "Folder permissions")
            AppModel.select(AppModel.HelpSelection)
            compare(list.currentIndex, 0)
            AppModel.openPrivacySettings()
            compare(list.currentIndex, 9)
            AppModel.select(AppModel.NoSelection)
        }

        function test_list_and_first_topic() {
            const view = createTemporaryObject(help, top)
            const list = findChild(view, "topics")
            compare(list.count, 10)
            compare(list.currentIndex, 0)
            verify(findChild(view, "topicStack").visible)
            verify(findChild(view, "topicText").text.startsWith("1. Add a folder."))
        }

        function test_choosing_and_clearing() {
            const view = createTemporaryObject(help, top)
            const list = findChild(view, "topics")
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(view.topic, "Rules")
            keyClick(Qt.Key_Escape)
            compare(view.topic, "")
            verify(!findChild(view, "topicStack").visible, "no topic: the pane is empty")
            compare(list.currentIndex, -1)
            mouseClick(list.itemAtIndex(4))
            compare(view.topic, "Duplicates")
            mouseClick(list.itemAtIndex(4), undefined, undefined, Qt.LeftButton, Qt.ControlModifier)
            compare(view.topic, "", "a Control-click on the chosen topic clears it")
        }

        function test_text_stays_narrow_on_a_wide_window() {
            const view = createTemporaryObject(help, top)
            const stack = findChild(view, "topicStack")
            const text = findChild(view, "topicText")
            verify(findChild(view, "topicPane").width > 900)
            compare(stack.x, 28)
            compare(stack.width, 680)
            verify(text.width <= 680)
        }

        function test_text_can_be_selected() {
            const view = createTemporaryObject(help, top)
            const text = findChild(view, "topicText")
            verify(text.readOnly)
            text.selectAll()
            compare(text.selectedText.length, text.text.length)
            verify(text.selectByMouse)
        }

        function test_long_text_scrolls() {
            top.height = 300
            const view = createTemporaryObject(help, top)
            view.topic = "Rules"
            const pane = findChild(view, "topicPane")
            tryVerify(function() { return pane.contentHeight > pane.height + 100 })
            top.height = 700
        }

        function test_screenshot() {
            top.width = 1000
            top.height = 640
            const view = createTemporaryObject(help, top)
            view.topic = "Rules"
            wait(50)
            shot.both(view, "help-topic")
            top.width = 1400
            top.height = 700
        }
    }
}
