pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The setup's tidy options. A stored value that a picker does not list shows no entry
// and stays as it is until one is picked.
Card {
    id: root

    required property ProfilePage page

    Layout.fillWidth: true
    spacing: 8

    SectionTitle {
        text: "Options"
        symbol: "slider.horizontal.3"
    }
    OptionPicker {
        text: "Sort into folders:"
        name: "Sort into folders"
        choices: root.page.layoutLabels
        current: root.page.layoutIndex
        onChosen: (index) => root.page.setLayoutIndex(index)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        OptionPicker {
            Layout.fillWidth: false
            objectName: "newItems"
            text: "New items:"
            name: "New items"
            choices: root.page.newItemsLabels
            current: root.page.newItemsIndex
            onChosen: (index) => root.page.setNewItemsIndex(index)
        }
        Label {
            Layout.fillWidth: true
            text: "so things you just downloaded stay where you expect them"
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: palette.placeholderText
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.1)
    }
    Repeater {
        model: [
            { field: "includeSubfolders", text: "Also tidy items inside subfolders" },
            { field: "removeEmptyFolders", text: "Remove subfolders that end up empty (they go to the Trash and come back with Undo)" },
            { field: "datedOutputFolder", text: "Put everything in a new folder named with today’s date and time" },
            { field: "skipTaggedItems", text: "Skip items that have a tag" },
            { field: "onlyTaggedItems", text: "Only tidy items that have a tag" },
            { field: "skipHiddenFiles", text: "Skip hidden files" },
            { field: "revealWhenDone", text: "Show the result in your file manager when done" }
        ]
        delegate: PageCheckBox {
            id: box

            required property var modelData

            objectName: box.modelData.field
            Layout.fillWidth: true
            Layout.leftMargin: box.modelData.field === "removeEmptyFolders" ? 20 : 0
            // Only the emptied-subfolders switch depends on another: it keeps its value while
            // subfolders are off.
            enabled: box.modelData.field !== "removeEmptyFolders" || root.page.switches.includeSubfolders
            // Qt does not tell assistive tools that a control is off; the description does.
            Accessible.description: box.enabled ? "" : "Works once “Also tidy items inside subfolders” is on."
            text: box.modelData.text
            checked: root.page.switches[box.modelData.field]
            onToggled: root.page.setSwitch(box.modelData.field, box.checked)
        }
    }
    OptionPicker {
        text: "When an item with the same name is already there:"
        name: "When an item with the same name is already there"
        choices: root.page.clashLabels
        current: root.page.clashIndex
        onChosen: (index) => root.page.setClashIndex(index)
    }
    OptionPicker {
        objectName: "tokenDate"
        text: "Date folders like {year} and {month} use:"
        name: "Date used for date folders"
        choices: root.page.tokenDateLabels
        current: root.page.tokenDateIndex
        onChosen: (index) => root.page.setTokenDateIndex(index)
    }
}
