pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorvane

// What the rule would take in the setup's folder right now.
ColumnLayout {
    id: root

    required property LiveTest test

    spacing: 6

    RowLayout {
        visible: root.test.scanning
        BusyIndicator {
            implicitWidth: 16
            implicitHeight: 16
            running: root.test.scanning
        }
        Label {
            text: root.test.checkingText
            textFormat: Text.PlainText
        }
    }
    Label {
        objectName: "liveHeadline"
        visible: !root.test.scanning
        Layout.fillWidth: true
        text: root.test.headline
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.weight: Font.DemiBold
        Accessible.name: text
    }
    Repeater {
        model: root.test.shownMatches
        delegate: RowLayout {
            id: line
            required property var modelData
            Layout.fillWidth: true
            Symbol {
                name: line.modelData.symbol
                size: 13
            }
            Label {
                Layout.fillWidth: true
                text: Fmt.shown(line.modelData.name)
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 12
            }
        }
    }
    Label {
        visible: root.test.moreLine.length > 0
        text: root.test.moreLine
        font.pixelSize: 10
        color: root.palette.placeholderText
    }
    Label {
        visible: root.test.aboveLine.length > 0
        text: root.test.aboveLine
        font.pixelSize: 10
        color: root.palette.placeholderText
    }
}
