import QtQuick
import QtTest
import Sorvane

// View-local state in a real view: the ignore list's pattern field keeps what was typed
// and not yet added for as long as the tab lives, however often the list is
// loaded again; only a new tab (a new identity) starts over, empty.
TestCase {
    name: "Local"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Loader {
        id: loader
        width: 600
        height: 400
        sourceComponent: IgnoreSettings {}
    }

    function test_aTypedPatternLivesAsLongAsItsTab() {
        fixture.clear()
        const first = loader.item
        first.load()
        const field = findChild(first, "pattern")
        field.forceActiveFocus()
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_R)
        compare(first.newEntry, "dr")
        // The tab shown again loads the stored list afresh: the draft stays.
        first.load()
        compare(field.text, "dr")
        compare(first.newEntry, "dr")

        loader.active = false
        loader.active = true
        verify(loader.item !== first)
        compare(loader.item.newEntry, "")
        compare(findChild(loader.item, "pattern").text, "")
    }
}
