pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// A run's status as a small capsule: its label in the status's colour on a faint fill of
// the same colour. `status` is the journal's stored text ("done", "partlyUndone"...).
Rectangle {
    id: root

    required property string status
    // On a selected row's highlight a tone would be lost: the badge turns white there.
    property bool inHighlight: false
    readonly property string toneName: RunStatusLook.tone(root.status)
    readonly property color tone: root.inHighlight ? "white"
        : root.toneName === "accent" ? Theme.accent
        : root.toneName === "ok" ? Theme.ok
        : root.toneName === "orange" ? root.orange(Theme.dark)
        : palette.placeholderText

    // The warning orange of the badges and of failed operations' errors.
    function orange(dark) {
        return dark ? "#FF922B" : "#E8590C"
    }

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, root.inHighlight ? 0.22 : 0.15)
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Label {
        id: label

        anchors.centerIn: parent
        text: RunStatusLook.label(root.status)
        color: root.tone
        font.pixelSize: 10
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}
