import QtQuick
import QtTest
import Sorvane

// The theme follows the desktop's colour scheme live: what is drawn in an adaptive
// colour changes without the item being made again.
TestCase {
    name: "Theme"
    when: windowShown
    visible: true

    function init() {
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
    }
    width: 100
    height: 100

    Rectangle {
        id: swatch
        width: 20
        height: 20
        color: Theme.accent
    }
    BrandHeading {
        id: heading
        y: 30
        size: 22
        text: "Heading"
    }

    function test_liveSwitch() {
        compare(Theme.dark, false)
        compare(String(grabImage(swatch).pixel(10, 10)), "#6f3bff")
        portal.setScheme(1)
        tryCompare(Theme, "dark", true)
        compare(String(grabImage(swatch).pixel(10, 10)), "#a884ff")
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
        compare(String(grabImage(swatch).pixel(10, 10)), "#6f3bff")
    }

    function test_heading() {
        compare(heading.font.family, "Plus Jakarta Sans")
        compare(heading.font.weight, Font.Bold)
        compare(heading.font.pixelSize, 22)
        fuzzyCompare(heading.font.letterSpacing, -0.77, 1 / 64)
        compare(Theme.kindColor("image"), "#e64980")
    }
}
