import QtQuick
import QtTest
import Sorvane

// View-local state: a view takes its starting value once, when it is made, and keeps
// what it holds for as long as it lives; only a new instance (a new identity) starts
// over. In QML that is a plain property assigned once in Component.onCompleted (never a
// binding, which would follow the source), and a Loader or a fresh delegate for a new
// identity.
TestCase {
    name: "Local"
    when: windowShown
    visible: true

    QtObject {
        id: owner
        property string value: "first"
    }

    component Editor: Item {
        required property string initial
        property string draft
        Component.onCompleted: draft = initial
    }

    Loader {
        id: loader
        sourceComponent: Editor {
            initial: owner.value
        }
    }

    function test_keepsItsFirstValueUntilANewIdentity() {
        const first = loader.item
        compare(first.draft, "first")
        owner.value = "second"
        compare(first.initial, "second")
        compare(first.draft, "first")
        first.draft = "edited"
        compare(loader.item.draft, "edited")

        loader.active = false
        loader.active = true
        verify(loader.item !== first)
        compare(loader.item.draft, "second")
    }
}
