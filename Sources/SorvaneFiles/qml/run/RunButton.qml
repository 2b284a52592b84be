pragma ComponentBehavior: Bound
import QtQuick
import Sorvane

// A plain button of the run sheet that is there only while `shown`: hidden it is out of
// the Tab order and of what a screen reader lists.
AppButton {
    id: root

    property bool shown: true

    visible: root.shown
    Accessible.ignored: !root.shown
}
