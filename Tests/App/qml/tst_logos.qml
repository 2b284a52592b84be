import QtQuick
import QtTest
import Sorvane

// The logos: which image for which size and appearance, and their fallbacks.
TestCase {
    name: "Logos"
    when: windowShown
    visible: true

    function init() {
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
    }
    width: 500
    height: 300

    Row {
        LogoMark { id: small; size: 31.9 }
        LogoMark { id: large; size: 32 }
        LogoMark { id: missing; size: 40; imageName: "No such image" }
        ProductLogo { id: word; height: 40 }
        ProductLogo { id: wordMissing; height: 40; imageName: "No such image" }
    }

    function test_markByScheme() {
        compare(small.imageName, "Sorvane_Mark_One-colour_Plum_256px")
        compare(large.imageName, "Sorvane_Mark_Colour_512px")
        tryCompare(small, "loaded", true)
        tryCompare(large, "loaded", true)
        compare(word.imageName, "Sorvane-File_on-light_800px")
        tryCompare(word, "loaded", true)
        verify(Math.abs(word.implicitWidth - 40 * 800 / 207) < 1)
        portal.setScheme(1)
        tryCompare(Theme, "dark", true)
        compare(small.imageName, "Sorvane_Mark_One-colour_White_256px")
        compare(large.imageName, "Sorvane_Mark_Colour_512px")
        compare(word.imageName, "Sorvane-File_on-dark_800px")
        portal.setScheme(2)
        tryCompare(Theme, "dark", false)
    }

    function test_fallbacks() {
        tryCompare(missing, "loaded", false)
        const symbol = missing.children[1]
        verify(symbol.visible)
        compare(symbol.name, "folder.fill")
        compare(symbol.size, 24)
        compare(symbol.color, Theme.accent)
        // The fallback symbol is drawn: the accent at its centre.
        compare(String(grabImage(missing).pixel(20, 22)), String(Theme.accent))

        tryCompare(wordMissing, "loaded", false)
        const text = wordMissing.children[1]
        verify(text.visible)
        compare(text.text, "Sorvane File")
        compare(text.font.pixelSize, 20)
        compare(wordMissing.Accessible.name, "Sorvane File")
        compare(word.Accessible.name, "Sorvane File")
    }
}
