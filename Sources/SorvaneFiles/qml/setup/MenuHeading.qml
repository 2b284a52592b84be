pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A section title inside a menu; not a choice, so the keyboard passes over it.
MenuItem {
    id: root

    enabled: false
    font.pixelSize: 11
    font.weight: Font.DemiBold
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text
}
