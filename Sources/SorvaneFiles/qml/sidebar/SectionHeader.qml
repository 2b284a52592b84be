pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A section title of the sidebar list.
Label {
    Layout.leftMargin: 16
    Layout.topMargin: 10
    Layout.bottomMargin: 4
    font.pixelSize: 11
    font.weight: Font.DemiBold
    color: palette.placeholderText
    Accessible.role: Accessible.Heading
}
