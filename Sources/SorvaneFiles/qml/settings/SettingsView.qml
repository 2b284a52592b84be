pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The settings window's content: three tabs. There is no Apply or Save: every change is
// stored at once. Each tab loads what it shows whenever it is shown, and again each time
// the window comes back.
Page {
    id: root

    font.pixelSize: 13
    padding: 0
    palette.highlight: Theme.accent
    // A page is a tab to a screen reader: it is named by the tab it shows.
    Accessible.name: ["General", "Ignore List", "Learned"][bar.currentIndex] ?? "Settings"

    function loadCurrent() {
        const tab = stack.children[bar.currentIndex]
        if (tab) tab.load()
    }

    header: TabBar {
        id: bar

        Accessible.name: "Settings"
        onCurrentIndexChanged: root.loadCurrent()

        Repeater {
            model: [
                { label: "General", symbol: "gearshape" },
                { label: "Ignore List", symbol: "eye.slash" },
                { label: "Learned", symbol: "brain" }
            ]
            delegate: TabButton {
                id: tabButton

                required property var modelData

                text: tabButton.modelData.label
                focusPolicy: Qt.StrongFocus
                Accessible.name: tabButton.text
                // A screen reader's press, Return and Enter choose the tab as a click does.
                Accessible.onPressAction: bar.currentIndex = tabButton.TabBar.index
                Keys.onReturnPressed: bar.currentIndex = tabButton.TabBar.index
                Keys.onEnterPressed: bar.currentIndex = tabButton.TabBar.index
                contentItem: Item {
                    implicitWidth: tabRow.implicitWidth
                    implicitHeight: tabRow.implicitHeight
                    Row {
                        id: tabRow
                        anchors.centerIn: parent
                        spacing: 6
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tabButton.modelData.symbol
                            color: tabButton.checked ? Theme.accent : tabButton.palette.buttonText
                            size: 16
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tabButton.text
                            font: tabButton.font
                            color: tabButton.checked ? Theme.accent : tabButton.palette.buttonText
                        }
                    }
                }
            }
        }
    }

    StackLayout {
        id: stack

        anchors.fill: parent
        currentIndex: bar.currentIndex

        GeneralSettings {}
        IgnoreSettings {}
        LearnedSettings {}
    }

    Connections {
        target: root.Window.window
        function onVisibleChanged() {
            if (root.Window.window.visible) root.loadCurrent()
        }
    }

    Component.onCompleted: root.loadCurrent()
}
