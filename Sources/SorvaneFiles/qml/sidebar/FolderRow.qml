pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A folder setup of the sidebar: whether it tidies by itself, its name and when it was
// last tidied. Chosen, it becomes the selection; dragged, it moves; its menu previews,
// reveals or removes it.
SidebarRow {
    id: root

    required property int index
    required property string profileId
    required property string name
    required property string symbol
    required property var lastRun
    required property SidebarActions sidebar
    // The sidebar's list, which also keeps the row a dragged row would land on.
    required property var list

    readonly property string tidied: root.sidebar.tidiedLine(root.lastRun)

    highlighted: AppModel.selectionKind === AppModel.ProfileSelection && AppModel.selectedProfileId === root.profileId
    dropTarget: root.list.dropRow === root.index
    Accessible.name: Fmt.shown(root.name)
    Accessible.description: root.tidied
    onClicked: AppModel.select(AppModel.ProfileSelection, root.profileId)
    Keys.onMenuPressed: root.openMenu(0, root.height)

    contentItem: RowLayout {
        spacing: 8
        Symbol {
            name: root.symbol
            color: root.highlighted ? root.selectedInk
                 : root.symbol === "bolt.circle.fill" ? Theme.accent : palette.placeholderText
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(root.name)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.ink
            }
            Label {
                Layout.fillWidth: true
                visible: root.tidied.length > 0
                text: root.tidied
                font.pixelSize: 10
                elide: Text.ElideRight
                color: root.highlighted ? root.selectedInk : palette.placeholderText
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => root.openMenu(point.position.x, point.position.y)
    }
    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        onCentroidChanged: {
            if (!drag.active) return
            const y = root.mapToItem(root.list.contentItem, 0, drag.centroid.position.y).y
            root.list.dropRow = root.list.indexAt(10, y)
        }
        onActiveChanged: {
            if (drag.active) return
            const to = root.list.dropRow
            root.list.dropRow = -1
            if (to >= 0) root.sidebar.moveRow(root.index, to)
        }
    }

    // The menu is made when it opens: a menu made with the row when the app started keeps
    // the colours of that moment, light in a dark window.
    function openMenu(x, y) {
        const menu = menuMaker.createObject(root) as AppMenu
        menu.closed.connect(menu.destroy)
        menu.popup(root, x, y)
    }

    Component {
        id: menuMaker
        AppMenu {
            MenuEntry { text: "Preview"; onTriggered: root.sidebar.preview(root.profileId) }
            MenuEntry { text: "Show in File Manager"; onTriggered: root.sidebar.reveal(root.profileId) }
            MenuSeparator {}
            MenuEntry {
                text: "Remove Folder Setup"
                palette.windowText: Theme.danger
                onTriggered: root.sidebar.remove(root.profileId)
            }
        }
    }
}
