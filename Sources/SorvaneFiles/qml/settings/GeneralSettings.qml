pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// The General tab: opening at login and pausing, how long history is kept and the
// welcome guide, the monthly update check.
ScrollView {
    id: root

    // View state: the retention shown in the picker, in days. Every change is stored,
    // the one made by loading included.
    property int days: 90

    function load() {
        root.days = tab.loadDays()
    }

    onDaysChanged: tab.storeDays(root.days)
    contentWidth: availableWidth
    padding: 20
    ScrollBar.vertical.Accessible.name: "Scroll the general settings"
    ScrollBar.horizontal.Accessible.name: "Scroll the general settings sideways"

    GeneralTab {
        id: tab
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 16

        FormSection {
            Layout.fillWidth: true
            footer: "Automatic tidying only runs while Sorvane File is open, so leave it opening at login if you use it."

            FormSwitch {
                objectName: "launchAtLogin"
                text: "Open Sorvane File when I log in"
                checked: AppModel.launchAtLogin
                onToggled: (on) => AppModel.launchAtLogin = on
            }
            FormSwitch {
                objectName: "pause"
                text: "Pause all automatic tidying"
                checked: AppModel.automationPaused
                onToggled: (on) => AppModel.setAutomationPaused(on)
            }
        }

        FormSection {
            Layout.fillWidth: true
            footer: "Tidies older than this are forgotten the next time Sorvane File opens, and can no longer be undone. Your files aren’t touched."

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: "Keep History and Undo records for"
                }
                ComboBox {
                    id: picker

                    objectName: "retention"
                    model: tab.retentionChoices
                    textRole: "label"
                    currentIndex: tab.retentionIndex(root.days)
                    // A stored value the picker doesn't list is shown as it is, not as
                    // the first entry.
                    displayText: currentIndex < 0 ? root.days + " days" : currentText
                    Accessible.name: "Keep History and Undo records for"
                    onActivated: (index) => root.days = tab.retentionChoices[index].days
                }
            }
            AppButton {
                objectName: "welcomeAgain"
                horizontalPadding: 12
                text: "Show the Welcome Guide Again"
                onClicked: tab.showWelcomeGuideAgain()
            }
        }

        FormSection {
            Layout.fillWidth: true
            footer: tab.updateFooter

            FormSwitch {
                objectName: "checkUpdates"
                text: "Check for updates once a month"
                checked: tab.checkUpdates
                onToggled: (on) => tab.checkUpdates = on
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    objectName: "checkNow"
                    horizontalPadding: 12
                    text: "Check Now"
                    onClicked: tab.checkNow()
                }
                BrandLinkButton {
                    objectName: "download"
                    text: tab.downloadTitle
                    visible: tab.downloadTitle.length > 0
                    onClicked: tab.openDownload()
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
