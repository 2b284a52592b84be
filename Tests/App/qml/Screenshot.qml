import QtQuick
import QtTest
import Sorvane

// Writes an item's picture to build/screenshots/NAME-light.png and NAME-dark.png, with the
// app's appearance forced to each in turn.
QtObject {
    id: root

    required property TestCase test

    function save(item, name, suffix) {
        let done = false
        item.grabToImage(function(result) {
            result.saveToFile(screenshotDir + "/" + name + "-" + suffix + ".png")
            done = true
        })
        root.test.tryVerify(function() { return done }, 5000)
    }

    function both(item, name) {
        fixture.setAppearance("light")
        root.test.tryVerify(function() { return !Theme.dark }, 5000)
        root.test.wait(50)
        save(item, name, "light")
        fixture.setAppearance("dark")
        root.test.tryVerify(function() { return Theme.dark }, 5000)
        root.test.wait(50)
        save(item, name, "dark")
        fixture.setAppearance("")
    }
}
