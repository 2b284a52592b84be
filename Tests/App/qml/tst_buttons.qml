import QtQuick
import QtTest
import Sorvane

// The three button styles: fills, label colours and the opacity rule.
TestCase {
    id: root
    name: "Buttons"
    when: windowShown
    visible: true

    function init() {
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
    }
    width: 400
    height: 240

    Column {
        spacing: 10
        PrimaryButton { id: primary; text: "Tidy" }
        PrimaryButton { id: destructive; text: "Delete"; destructive: true }
        BrandButton { id: brand; text: "Add" }
        BrandLinkButton { id: link; text: "Show details" }
        AppButton { id: plain; text: "Choose…" }
        SymbolButton { id: symbolic; symbol: "minus.circle"; text: "Remove" }
    }

    SignalSpy {
        id: clicks
        signalName: "clicked"
    }

    // A window's default action on Return, as a page binds it: a focused button comes first.
    Shortcut {
        id: defaultAction
        property int count: 0
        sequences: ["Return", "Enter"]
        onActivated: defaultAction.count += 1
    }

    function fillOf(button) {
        // Inside the capsule's left end, clear of the label.
        return String(grabImage(button).pixel(4, button.height / 2))
    }

    function test_fillsAndFonts() {
        compare(fillOf(primary), "#ff2d9b")
        compare(fillOf(destructive), "#c62a3a")
        compare(fillOf(brand), "#6f3bff")
        compare(primary.font.pixelSize, 14)
        verify(primary.font.bold)
        compare(brand.font.pixelSize, 13)
        compare(brand.font.weight, Font.DemiBold)
        compare(primary.contentItem.color, Theme.plum)
        compare(destructive.contentItem.color, "#ffffff")
        compare(link.contentItem.color, Theme.accent)
        compare(primary.Accessible.name, "Tidy")
    }

    function test_destructiveRedStaysInTheDark() {
        portal.setScheme(1)
        tryCompare(Theme, "dark", true)
        compare(fillOf(destructive), "#c62a3a")
        compare(link.contentItem.color, "#a884ff")
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
    }

    function test_opacities() {
        compare(primary.opacity, 1)
        mousePress(primary)
        compare(primary.opacity, 0.8)
        mouseRelease(primary)
        mousePress(link)
        compare(link.opacity, 0.6)
        mouseRelease(link)
        compare(link.opacity, 1)
        primary.enabled = false
        compare(primary.opacity, 0.45)
        primary.down = true // pressed while disabled
        compare(primary.opacity, 0.45)
        primary.down = undefined
        primary.enabled = true
        compare(primary.opacity, 1)
    }

    function test_linkShowsThePointingHand() {
        let shape = -1
        for (let i = 0; i < link.data.length; ++i)
            if (link.data[i].cursorShape !== undefined)
                shape = link.data[i].cursorShape
        compare(shape, Qt.PointingHandCursor)
    }

    function test_everyButtonTakesTheKeyboardFocus() {
        for (const button of [primary, destructive, brand, link, plain, symbolic]) {
            verify(button.activeFocusOnTab)
            verify(button.Accessible.name.length > 0)
        }
    }

    function test_theFocusedButtonIsPressedByReturnEnterAndSpace() {
        for (const button of [primary, destructive, brand, link, plain, symbolic]) {
            clicks.clear()
            clicks.target = button
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 1, button.text + " by Return")
            keyClick(Qt.Key_Enter)
            compare(clicks.count, 2, button.text + " by Enter")
            keyClick(Qt.Key_Space)
            compare(clicks.count, 3, button.text + " by Space")
            compare(defaultAction.count, 0, "the window's default action took the Return of " + button.text)
            button.enabled = false
            keyClick(Qt.Key_Return)
            compare(clicks.count, 3, button.text + " disabled")
            button.enabled = true
            defaultAction.count = 0
        }
    }
}
