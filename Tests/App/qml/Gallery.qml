import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// Every piece of the shared look on one page, for people to look at.
Pane {
    id: root

    required property var symbolNames
    readonly property var kinds: [
        ["image", "photo"], ["movie", "film"], ["audio", "music.note"], ["pdf", "doc.richtext"],
        ["document", "doc.text"], ["spreadsheet", "tablecells"], ["presentation", "rectangle.on.rectangle"],
        ["sourceCode", "chevron.left.forwardslash.chevron.right"], ["archive", "archivebox"],
        ["application", "app"], ["font", "textformat"], ["other", "questionmark.square"]]

    width: 980
    height: 760
    padding: 24

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        RowLayout {
            spacing: 20
            ProductLogo { height: 44 }
            LogoMark { size: 64 }
            LogoMark { size: 32 }
            LogoMark { size: 24 }
            LogoMark { size: 16 }
            LogoMark { size: 32; imageName: "missing" }
            ProductLogo { height: 44; imageName: "missing" }
        }

        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Card {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                SectionTitle { text: "Automation"; symbol: "bolt.fill" }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Watch this folder and tidy new items a few seconds after they settle."
                }
                RowLayout {
                    spacing: 10
                    PrimaryButton { text: "Tidy 12 Items" }
                    PrimaryButton { text: "Move to Trash"; destructive: true }
                    PrimaryButton { text: "Disabled"; enabled: false }
                }
                RowLayout {
                    spacing: 12
                    BrandButton { text: "Add Folder…" }
                    BrandButton { text: "Disabled"; enabled: false }
                    BrandLinkButton { text: "Show in File Manager" }
                    BrandLinkButton { text: "Undo"; color: Theme.danger }
                }
            }
            Card {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                SectionTitle { text: "Options"; symbol: "slider.horizontal.3" }
                SectionTitle { text: "No symbol" }
                AppTextField { Layout.fillWidth: true; placeholderText: "Folder name" }
                RowLayout {
                    spacing: 12
                    Repeater {
                        model: [["ok", Theme.ok, "checkmark.circle.fill"], ["danger", Theme.danger, "exclamationmark.triangle.fill"],
                                ["accent", Theme.accent, "arrow.uturn.backward.circle.fill"]]
                        delegate: RowLayout {
                            required property var modelData
                            spacing: 4
                            Symbol { name: modelData[2]; color: modelData[1]; size: 18 }
                            Label { text: modelData[0]; color: modelData[1] }
                        }
                    }
                }
                BrandHeading { text: "Brand heading 22"; size: 22 }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 14
            Repeater {
                model: root.kinds
                delegate: RowLayout {
                    required property var modelData
                    spacing: 4
                    Symbol { name: modelData[1]; color: Theme.kindColor(modelData[0]); size: 18 }
                    Label { text: modelData[0] }
                }
            }
        }

        Card {
            Layout.fillWidth: true
            padding: 12
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: root.symbolNames
                    delegate: Symbol {
                        required property string modelData
                        name: modelData
                        size: 22
                    }
                }
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
