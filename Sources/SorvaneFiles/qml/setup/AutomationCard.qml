pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// Whether and when the setup tidies itself (watching, a schedule) and within which
// limits, with what stands in its way: the pause, open at login, the latest note and a
// folder that could not be opened.
Card {
    id: root

    required property ProfilePage page

    Layout.fillWidth: true
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        SectionTitle {
            text: "Automatic tidying"
            symbol: "bolt.fill"
        }
        Item {
            Layout.fillWidth: true
        }
        BrandLinkButton {
            visible: AppModel.automationPaused && root.page.automates
            text: "Paused — Resume"
            onClicked: root.page.resumeAutomation()
        }
    }
    PageCheckBox {
        id: watchBox

        Layout.fillWidth: true
        text: root.page.watchLabel
        checked: root.page.watch
        onToggled: root.page.setWatch(watchBox.checked)
    }
    RowLayout {
        spacing: 8
        Label {
            text: "Also tidy"
            Accessible.ignored: true
        }
        ComboBox {
            objectName: "scheduleKind"
            model: root.page.scheduleKinds
            currentIndex: root.page.scheduleKind
            implicitContentWidthPolicy: ComboBox.WidestText
            Accessible.name: "Also tidy"
            onActivated: (index) => root.page.setScheduleKind(index)
        }
        ComboBox {
            objectName: "weekday"
            visible: root.page.scheduleKind === 3
            model: root.page.weekdayNames
            currentIndex: root.page.weekday - 1
            implicitContentWidthPolicy: ComboBox.WidestText
            Accessible.name: "Day"
            onActivated: (index) => root.page.setWeekday(index + 1)
        }
        Label {
            visible: root.page.scheduleKind === 2 || root.page.scheduleKind === 3
            text: "at"
        }
        TimeField {
            objectName: "timeOfDay"
            visible: root.page.scheduleKind === 2 || root.page.scheduleKind === 3
            hour: root.page.shownHour
            minute: root.page.shownMinute
            onPicked: (hour, minute) => root.page.pickTime(hour, minute)
        }
        Label {
            visible: root.page.scheduleKind === 1
            text: "at minute"
        }
        SpinBox {
            id: minuteStepper

            objectName: "hourlyMinute"
            visible: root.page.scheduleKind === 1
            from: 0
            to: 59
            value: root.page.minute
            textFromValue: (value) => ":" + String(value).padStart(2, "0")
            Accessible.name: "Minute " + root.page.minuteLabel
            onValueModified: root.page.setMinute(minuteStepper.value)
        }
    }
    Label {
        visible: root.page.nextRun.length > 0
        text: root.page.nextRun
        font.pixelSize: 11
        color: palette.placeholderText
    }
    ColumnLayout {
        objectName: "automationLimits"
        Layout.fillWidth: true
        visible: root.page.automates
        spacing: 10

        RowLayout {
            objectName: "loginWarning"
            Layout.fillWidth: true
            visible: !AppModel.launchAtLogin
            NoticeLine {
                text: "Open at Login is off, so automatic tidying stops when you log out and back in."
                symbol: "exclamationmark.triangle"
            }
            AppButton {
                text: "Turn On"
                Accessible.name: "Turn On Open at Login"
                onClicked: root.page.turnOnOpenAtLogin()
            }
        }
        PageCheckBox {
            id: cloudBox

            objectName: "allowCloud"
            Layout.fillWidth: true
            visible: root.page.sourceIsCloud
            text: "Allow automatic tidying in this cloud folder (moves also happen on your other devices)"
            checked: root.page.allowCloud
            onToggled: root.page.setAllowCloud(cloudBox.checked)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.1)
        }
        PageCheckBox {
            id: trashBox

            Layout.fillWidth: true
            text: "Let automatic tidying use rules that move items to the Trash"
            checked: root.page.allowTrash
            onToggled: root.page.setAllowTrash(trashBox.checked)
        }
        RowLayout {
            spacing: 8
            Label {
                text: "Stop and ask me first when more than"
            }
            TextField {
                id: limitField

                objectName: "maxItems"
                Layout.preferredWidth: 60
                text: root.page.maxItemsText
                horizontalAlignment: Text.AlignRight
                Accessible.name: "Most items without asking"
                onEditingFinished: root.page.setMaxItemsText(limitField.text)
            }
            Label {
                text: "items would be tidied at once"
            }
        }
        Label {
            Layout.fillWidth: true
            text: "Automatic tidying waits for downloads to finish, never sends anything to the Trash unless you allow it, and every run appears in History so it can be undone."
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: palette.placeholderText
        }
    }
    NoticeLine {
        visible: root.page.note.length > 0
        text: Fmt.shown(root.page.note)
        symbol: "info.circle"
        color: Theme.accent
    }
    BrandLinkButton {
        visible: root.page.needsAccess
        text: "Grant Access…"
        onClicked: root.page.grantAccess()
    }
}
