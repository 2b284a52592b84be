pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A plain button of the run sheet that is there only while `shown`: hidden it is out of
// the Tab order and of what a screen reader lists.
Button {
    id: root

    property bool shown: true

    visible: root.shown
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.text
    Accessible.ignored: !root.shown
}
