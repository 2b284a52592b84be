pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// One folder of the header: its label, the path with the home folder as "~" (or the
// placeholder), "Change…", "Use same folder" when the line can go back to the source
// folder, and a button that shows the folder in the file manager.
RowLayout {
    id: root

    required property string label
    required property string path
    property string placeholder: ""
    property bool canReset: false
    signal change()
    signal reset()
    signal reveal()

    Layout.fillWidth: true
    spacing: 6

    Label {
        Layout.preferredWidth: 34
        text: root.label
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: palette.placeholderText
        Accessible.ignored: true
    }
    Symbol {
        name: "folder"
        color: palette.placeholderText
        size: 14
    }
    Label {
        id: pathText

        // The buttons follow the path; a long path gives way, shortened in the middle.
        Layout.maximumWidth: Math.max(40, root.width - 260)
        text: root.path.length > 0 ? Fmt.shown(Fmt.tilde(root.path)) : root.placeholder
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 12
        color: root.path.length > 0 ? palette.windowText : palette.placeholderText
        Accessible.role: Accessible.StaticText
        Accessible.name: root.label + ": " + pathText.text
    }
    BrandLinkButton {
        text: "Change…"
        font.pixelSize: 12
        Accessible.name: root.label + ": Change…"
        // The chooser waits in an event loop of its own: started inside a screen reader's
        // press it would hold back the press's answer until it closed.
        onClicked: Qt.callLater(root.change)
    }
    BrandLinkButton {
        visible: root.canReset
        text: "Use same folder"
        font.pixelSize: 12
        onClicked: root.reset()
    }
    AppButton {
        visible: root.path.length > 0
        flat: true
        padding: 2
        ToolTip.visible: hovered
        ToolTip.text: "Show in File Manager"
        Accessible.name: root.label + ": Show in File Manager"
        contentItem: Symbol {
            name: "arrow.right.circle"
            color: palette.placeholderText
            size: 14
        }
        onClicked: root.reveal()
    }
    Item {
        Layout.fillWidth: true
    }
}
