pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// A plain page over the window's content while a preview or a run is open: the plan's
// items with their switches and Tidy, then the run's progress and result.
Pane {
    id: root

    readonly property PreviewState preview: AppModel.preview
    readonly property RunState run: AppModel.run

    visible: preview !== null || run !== null

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        BrandHeading {
            size: 20
            text: root.run ? root.run.title : root.preview ? "Preview of " + root.preview.profileName : ""
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: {
                if (root.run) {
                    if (root.run.error.length > 0) return root.run.error
                    if (root.run.hasOutcome) return root.run.outcome.summary
                    if (root.run.hasUndo) return root.run.undo.summary
                    return root.run.done + " of " + root.run.total + (root.run.current.length > 0 ? " · " + root.run.current : "")
                }
                if (!root.preview) return ""
                if (root.preview.error.length > 0) return root.preview.error
                if (!root.preview.hasPlan) return "Looking through " + Fmt.tilde(root.preview.sourcePath) + "…"
                return root.preview.includedCount + " of " + root.preview.itemCount + " items to tidy in "
                        + Fmt.tilde(root.preview.sourcePath) + " · " + root.preview.skippedCount + " left alone"
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: !root.run && root.preview !== null && root.preview.hasPlan
            model: root.preview ? root.preview.items : null
            delegate: CheckDelegate {
                required property int index
                required property string name
                required property string line
                required property bool include
                width: ListView.view.width
                // "&" would mark a shortcut letter.
                text: (name + "   " + line).replace(/&/g, "&&")
                checked: include
                onToggled: root.preview.items.setInclude(index, checked)
            }
        }
        Item {
            Layout.fillHeight: true
            visible: root.run !== null
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: root.run ? "Done" : "Cancel"
                enabled: !AppModel.runInProgress
                onClicked: {
                    AppModel.run = null
                    AppModel.preview = null
                }
            }
            PrimaryButton {
                objectName: "tidyButton"
                text: "Tidy"
                visible: !root.run
                enabled: root.preview !== null && root.preview.hasPlan && root.preview.includedCount > 0
                onClicked: AppModel.executePreview("Tidying " + root.preview.profileName)
            }
            Button {
                text: "Stop"
                visible: AppModel.runInProgress && !root.run.isUndo
                onClicked: root.run.stop()
            }
        }
    }
}
