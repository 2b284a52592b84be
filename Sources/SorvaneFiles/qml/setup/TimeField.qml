pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A time of day as an hour and a minute stepper; `picked` reports the user's choice,
// both parts together.
RowLayout {
    id: root

    property int hour: 9
    property int minute: 0
    signal picked(int hour, int minute)

    spacing: 2
    Accessible.role: Accessible.Grouping
    Accessible.name: "Time"

    SpinBox {
        id: hours

        from: 0
        to: 23
        value: root.hour
        editable: true
        textFromValue: (value) => String(value).padStart(2, "0")
        valueFromText: (text) => parseInt(text, 10)
        Accessible.name: "Time, hour"
        onValueModified: root.picked(hours.value, minutes.value)
    }
    Label {
        text: ":"
    }
    SpinBox {
        id: minutes

        from: 0
        to: 59
        value: root.minute
        editable: true
        textFromValue: (value) => String(value).padStart(2, "0")
        valueFromText: (text) => parseInt(text, 10)
        Accessible.name: "Time, minute"
        onValueModified: root.picked(hours.value, minutes.value)
    }
}
