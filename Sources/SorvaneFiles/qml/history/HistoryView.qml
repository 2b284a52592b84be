pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// "History & Undo": the latest runs or the search of where a file went on the left, the
// selected run's detail on the right. Made anew each time History is chosen.
SplitView {
    id: root

    orientation: Qt.Horizontal
    font.pixelSize: 13
    palette.highlight: Theme.violet
    palette.highlightedText: "white"
    background: Rectangle {
        color: root.palette.window
    }

    HistoryScreen {
        id: screen
    }

    // The list at 400 and the detail at 380 or more where there is room; in a window at
    // its smallest the detail gives way, so nothing lies past the window's edge.
    ColumnLayout {
        SplitView.minimumWidth: 340
        SplitView.preferredWidth: Math.max(340, Math.min(400, root.width - 386))
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            BrandHeading {
                size: 20
                text: "History & Undo"
            }
            AppTextField {
                id: search

                objectName: "historySearch"
                Layout.fillWidth: true
                placeholderText: "Where did my file go? Type part of its name"
                focus: true
                onTextEdited: screen.query = search.text
                Connections {
                    target: screen
                    function onQueryChanged() {
                        if (search.text !== screen.query) search.text = screen.query
                    }
                }
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }

        // Above the lists rather than as their headers: Qt 6.4 makes no header for a list
        // in a file whose components are bound.
        Label {
            objectName: "nothingTidied"
            Layout.fillWidth: true
            padding: 12
            leftPadding: 16
            visible: !screen.showsResults && screen.runs.count === 0
            text: "Nothing tidied yet."
            color: root.palette.placeholderText
        }
        Label {
            objectName: "noMoves"
            Layout.fillWidth: true
            padding: 12
            leftPadding: 16
            visible: screen.showsResults && screen.noMovesShown
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Fmt.shown(screen.noMovesText)
            color: root.palette.placeholderText
        }

        ListView {
            id: runList

            objectName: "runList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !screen.showsResults
            clip: true
            model: screen.runs
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Tidies"
            delegate: RunRow {
                width: runList.width
                selected: screen.selected === runId
                onChosen: screen.selected = runId
            }
        }

        ListView {
            id: hitList

            objectName: "searchResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: screen.showsResults
            clip: true
            model: screen.found
            Accessible.role: Accessible.List
            Accessible.name: "Search results"
            delegate: SearchHitRow {
                width: hitList.width
                onShowRequested: screen.showInFileManager(nowAt)
                onPutBackRequested: screen.putBack(runId, item)
                onOpenRequested: screen.openTidy(runId)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            visible: !screen.showsResults

            AppButton {
                id: forgetButton

                horizontalPadding: 12
                verticalPadding: 5
                objectName: "forgetOldHistory"
                text: "Forget Old History"
                onClicked: forgetMenu.popup(forgetButton, 0, forgetButton.height)
                AppMenu {
                    id: forgetMenu

                    Repeater {
                        model: screen.forgetPeriods
                        delegate: MenuEntry {
                            required property int modelData

                            text: screen.forgetTitle(modelData)
                            onTriggered: screen.forget(modelData)
                        }
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                text: screen.keptForText
                font.pixelSize: 11
                color: root.palette.placeholderText
            }
        }
    }

    Item {
        SplitView.minimumWidth: Math.max(0, Math.min(380, root.width - 346))
        SplitView.fillWidth: true

        ContentUnavailable {
            anchors.fill: parent
            visible: screen.detailKey.length === 0
            symbol: "clock.arrow.circlepath"
            title: "Every tidy can be undone"
            text: "Pick a tidy to see exactly what moved, and undo all of it or single items. Search above to find where a file went."
        }
        // One detail per key: a change of the journal makes a new one, which reads afresh.
        Repeater {
            model: screen.detailKey.length > 0 ? [screen.detailKey] : []
            delegate: RunDetail {
                required property string modelData

                anchors.fill: parent
                runId: modelData.substring(0, modelData.lastIndexOf("-"))
            }
        }
    }
}
