pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorvane

// A heading in the brand face: Plus Jakarta Sans Bold at `size` pixels, tracked in by
// 3.5 % of the size.
Label {
    id: root

    property real size: 15

    font.family: Theme.headingFamily
    font.weight: Font.Bold
    font.pixelSize: root.size
    font.letterSpacing: -0.035 * root.size
    Accessible.role: Accessible.Heading
}
