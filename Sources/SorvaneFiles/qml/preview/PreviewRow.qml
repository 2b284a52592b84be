import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One row of the preview list, drawn by its kind: the plan's warning, a group's header
// (collapse button, switch for the whole group, counts, Trash marker), an item (switch,
// kind, name and note, destination; dimmed while left out; its menu), a "show more"
// button, the left-alone header, or an item left alone with the reason.
Item {
    id: root

    required property int index
    required property int rowKind
    required property string name
    required property string detail
    required property string note
    required property bool noteDanger
    required property bool include
    required property bool destructive
    required property bool expanded
    required property string kind
    required property string symbol
    required property int itemIndex
    required property PlanItemsModel rows
    required property PreviewSheetModel sheet

    implicitHeight: Math.max(28, loader.implicitHeight + 8)

    // A row the list keeps for reuse is only culled from drawing: hidden, it is also out
    // of the Tab order and of what a screen reader lists (a collapsed group's items would
    // otherwise still be there to tick).
    ListView.onPooled: root.visible = false
    ListView.onReused: root.visible = true

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        sourceComponent: [warning, header, item, more, skippedHeader, skipped][root.rowKind]
    }

    Component {
        id: warning
        RowLayout {
            Symbol { name: "icloud"; color: Theme.warning }
            Label {
                Layout.fillWidth: true
                text: root.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.warning
            }
        }
    }

    Component {
        id: header
        RowLayout {
            Accessible.role: Accessible.Grouping
            Accessible.name: root.name
            AppButton {
                objectName: "collapse"
                flat: true
                display: AbstractButton.IconOnly
                padding: 4
                implicitWidth: 24
                implicitHeight: 24
                Accessible.name: (root.expanded ? "Hide " : "Show ") + root.name
                icon.source: Theme.symbolSource(root.expanded ? "chevron.down" : "chevron.right", palette.windowText)
                onClicked: root.rows.toggleCollapsed(root.index)
            }
            IncludeSwitch {
                accessibleName: "Tidy everything in " + root.name
                isOn: root.include
                onSwitched: (value) => root.rows.setInclude(root.index, value)
            }
            Label {
                text: root.name
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
                Layout.maximumWidth: 420
            }
            Label {
                text: root.detail
                color: palette.placeholderText
            }
            Item {
                visible: root.destructive
                implicitWidth: 16
                implicitHeight: 16
                Accessible.role: Accessible.Graphic
                Accessible.name: "Some go to the Trash"
                Symbol {
                    name: "trash"
                    color: Theme.danger
                }
            }
            Item { Layout.fillWidth: true }
        }
    }

    Component {
        id: item
        PreviewItemRow {
            name: root.name
            detail: root.detail
            note: root.note
            noteDanger: root.noteDanger
            include: root.include
            destructive: root.destructive
            kind: root.kind
            symbol: root.symbol
            onSwitched: (value) => root.rows.setInclude(root.index, value)
            onReveal: root.sheet.reveal(root.itemIndex)
            onQuickLook: root.sheet.quickLook(root.itemIndex)
            onLeaveAlone: root.sheet.alwaysLeaveAlone(root.itemIndex)
        }
    }

    Component {
        id: more
        RowLayout {
            BrandLinkButton {
                objectName: "showMore"
                text: root.detail
                color: Theme.accent
                onClicked: root.rows.showMore(root.index)
            }
            Item { Layout.fillWidth: true }
        }
    }

    Component {
        id: skippedHeader
        RowLayout {
            AppButton {
                objectName: "leftAlone"
                flat: true
                text: root.detail
                icon.source: Theme.symbolSource(root.expanded ? "chevron.down" : "chevron.right", palette.windowText)
                font.pixelSize: 13
                font.weight: Font.DemiBold
                onClicked: root.rows.toggleSkipped()
            }
            Item { Layout.fillWidth: true }
        }
    }

    Component {
        id: skipped
        RowLayout {
            Label {
                text: root.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                Layout.maximumWidth: 360
            }
            Item { Layout.fillWidth: true }
            Label {
                Layout.maximumWidth: 380
                text: root.detail
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: palette.placeholderText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
