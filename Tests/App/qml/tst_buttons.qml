import QtQuick
import QtTest
import Sorvane

TestCase {
    name: "Buttons"
    function test_opacity() {
        compare(Theme.buttonOpacity(false, true, 0.8), 0.45)
    }
}
