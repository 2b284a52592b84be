import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The welcome guide's pages, navigation and finishing, against the shared model's
// temporary data folder.
Item {
    id: top

    width: 600
    height: 640

    Component {
        id: sheet
        OnboardingSheet {
            anchors.fill: parent
        }
    }
    Component {
        id: guide
        OnboardingView {}
    }

    TestCase {
        id: test

        name: "Welcome"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function init() {
            fixture.clear()
            AppModel.showOnboarding = true
        }

        function shown(view) {
            const names = ["back", "skip", "next"]
            return names.filter(function(n) { return findChild(view, n).visible })
        }

        function test_pages_and_navigation() {
            const view = createTemporaryObject(guide, top)
            compare(view.step, 0)
            tryVerify(function() { const h = findChild(view, "heading"); return h && h.text === "Welcome to Sorvane File" })
            compare(shown(view), ["skip", "next"])
            verify(findChild(view, "promises").visible)

            mouseClick(findChild(view, "next"))
            compare(view.step, 1)
            compare(findChild(view, "heading").text, "Try it safely first")
            compare(shown(view), ["back", "skip", "next"])
            verify(findChild(view, "demo").visible)

            keyClick(Qt.Key_Return)
            compare(view.step, 2, "Return presses Next")
            compare(findChild(view, "heading").text, "Add your first folder")
            compare(shown(view), ["back", "skip"])
            // Next is gone: the focus moves to a shown choice of this page.
            tryVerify(function() {
                const focused = view.Window.activeFocusItem
                return focused && focused.visible && focused !== findChild(view, "next")
            }, 1000, "the focus stays on the hidden Next")

            mouseClick(findChild(view, "back"))
            compare(view.step, 1)
            compare(fixture.setting("onboarded"), "", "moving between pages stores nothing")
        }

        function test_skip_finishes_and_stores() {
            const view = createTemporaryObject(guide, top)
            mouseClick(findChild(view, "skip"))
            compare(fixture.setting("onboarded"), "true")
            verify(!AppModel.showOnboarding)
        }

        function test_cancelled_folder_choice_stays_on_the_page() {
            const view = createTemporaryObject(guide, top)
            view.step = 2
            fixture.setFolderAnswer("")
            const asked = fixture.folderQuestions()
            mouseClick(findChild(view, "chooseFolder"))
            tryVerify(function() { return fixture.folderQuestions() === asked + 1 })
            compare(view.step, 2)
            verify(AppModel.showOnboarding)
            compare(fixture.setting("onboarded"), "")
        }

        function test_quick_choice_finishes_the_guide() {
            fixture.makeHomeFolder("Downloads")
            const view = createTemporaryObject(guide, top)
            view.step = 2
            const row = findChild(view, "folders")
            let add = null
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].text === "Add Downloads") add = row.children[i]
            verify(add, "an existing Downloads folder is offered")
            waitForRendering(view)
            mouseClick(add)
            compare(fixture.setting("onboarded"), "true")
            verify(!AppModel.showOnboarding)
        }

        function test_a_new_guide_starts_on_the_first_page() {
            let view = createTemporaryObject(guide, top)
            view.step = 2
            view.destroy()
            view = createTemporaryObject(guide, top)
            compare(view.step, 0)
        }

        function test_the_sheet_shows_a_new_guide_each_time() {
            const view = createTemporaryObject(sheet, top)
            let guideView = findChild(view, "heading")
            tryVerify(function() { return findChild(view, "next") !== null })
            mouseClick(findChild(view, "next"))
            compare(findChild(view, "heading").text, "Try it safely first")
            mouseClick(findChild(view, "skip"))
            verify(!view.visible)
            AppModel.showOnboarding = true
            tryVerify(function() { return findChild(view, "heading") !== null })
            tryVerify(function() { const h = findChild(view, "heading"); return h && h.text === "Welcome to Sorvane File" })
        }

        // Tab, Return and Escape alone see the guide through, and the focus never rests on
        // a button a page hid.
        function test_the_guide_by_keyboard_alone() {
            fixture.setFolderAnswer("")
            const view = createTemporaryObject(sheet, top)
            tryVerify(function() { return findChild(view, "next") !== null && findChild(view, "next").visible })
            const next = findChild(view, "next")
            keyClick(Qt.Key_Tab)
            while (top.Window.activeFocusItem !== next) keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            compare(findChild(view, "heading").text, "Try it safely first")
            verify(next.activeFocus, "Next keeps the focus while it is shown")
            keyClick(Qt.Key_Return)
            compare(findChild(view, "heading").text, "Add your first folder")
            tryVerify(function() { const f = top.Window.activeFocusItem; return f && f !== next && f.visible },
                      1000, "the focus left the hidden Next for a shown button")
            let choose = findChild(view, "chooseFolder")
            for (let i = 0; i < 8 && top.Window.activeFocusItem !== choose; ++i) {
                keyClick(Qt.Key_Tab)
                verify(top.Window.activeFocusItem.visible, "Tab reaches only shown buttons")
            }
            compare(top.Window.activeFocusItem, choose)
            const asked = fixture.folderQuestions()
            keyClick(Qt.Key_Return)
            tryVerify(function() { return fixture.folderQuestions() === asked + 1 }, 1000, "Return pressed Choose…")
            verify(AppModel.showOnboarding, "a cancelled choice stays on the page")
            keyClick(Qt.Key_Escape)
            verify(!AppModel.showOnboarding, "Escape skips the guide")
            compare(fixture.setting("onboarded"), "true")
        }

        function test_back_to_the_first_page_keeps_the_focus_shown() {
            const view = createTemporaryObject(guide, top)
            view.step = 1
            const back = findChild(view, "back")
            back.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(view.step, 0)
            tryVerify(function() { return findChild(view, "next").activeFocus })
        }

        function test_screenshots() {
            fixture.makeHomeFolder("Downloads")
            fixture.makeHomeFolder("Desktop")
            const view = createTemporaryObject(guide, top)
            const names = ["welcome-1-promises", "welcome-2-demo", "welcome-3-first-folder"]
            for (let i = 0; i < 3; ++i) {
                view.step = i
                wait(50)
                shot.both(view, names[i])
            }
        }
    }
}
