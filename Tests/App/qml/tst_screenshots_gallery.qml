import QtQuick
import QtTest
import Sorvane

// Not a test: it only draws the gallery of the shared look, light and dark, into
// build/screenshots for a person to look at.
TestCase {
    name: "GalleryScreenshots"
    when: windowShown
    visible: true

    function init() {
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
    }
    width: 980
    height: 760

    Gallery {
        id: gallery
        symbolNames: symbolNamesList
    }

    function shoot(scheme, dark, file) {
        portal.setScheme(scheme)
        tryCompare(Theme, "dark", dark)
        wait(100)
        grabImage(gallery).save(screenshotDir + "/" + file)
    }

    function test_drawTheGalleryScreenshots() {
        shoot(1, true, "gallery-dark.png")
        shoot(2, false, "gallery-light.png")
    }
}
