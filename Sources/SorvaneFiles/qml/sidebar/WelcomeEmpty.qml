pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The detail while nothing is selected: an invitation to add a first folder or try
// the demo.
Item {
    id: root

    SidebarActions {
        id: actions
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 560)
        spacing: 18

        LogoMark { size: 64; Layout.alignment: Qt.AlignHCenter }
        BrandHeading {
            Layout.alignment: Qt.AlignHCenter
            size: 24
            text: "Make a folder tidy itself"
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 480
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: palette.placeholderText
            text: "Pick a messy folder such as Downloads or Desktop. Sorvane File sorts it into subfolders by kind, or by your own rules. You see every change before it happens, and you can undo any tidy later."
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: ["Downloads", "Desktop"]
                delegate: AppButton {
                    required property string modelData
                    // The standard button, given room around its title as the guide's are.
                    horizontalPadding: 12
                    verticalPadding: 6
                    text: "Add " + modelData
                    onClicked: actions.addHomeFolder(modelData)
                }
            }
            PrimaryButton {
                objectName: "chooseFolder"
                text: "Choose a Folder…"
                // The chooser waits in its own loop: opened after the press returns, so
                // a screen reader that pressed the button is not left waiting for it.
                onClicked: Qt.callLater(actions.addFolder)
            }
        }
        BrandLinkButton {
            Layout.alignment: Qt.AlignHCenter
            text: "Try the demo first"
            color: Theme.accent
            onClicked: actions.makeDemo()
        }
    }
}
