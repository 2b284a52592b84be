import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The preview sheet: its states and rows on made-up plans (with screenshots), and its
// keys and approval on a real preview of a fixture folder.
Item {
    id: top

    width: 860
    height: 640

    Component {
        id: sheetOf
        PreviewSheet {}
    }

    TestCase {
        id: test

        name: "PreviewSheet"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function make(preview) {
            const sheet = createTemporaryObject(sheetOf, top, { preview: preview, width: 820, height: 600 })
            sheet.forceActiveFocus()
            return sheet
        }
        function list(sheet) { return findChild(sheet, "previewList") }
        function rowWith(sheet, name, text) {
            const l = list(sheet)
            for (let i = 0; i < l.contentItem.children.length; ++i) {
                const found = findChild(l.contentItem.children[i], name)
                if (found && (text === undefined || found.text === text)) return found
            }
            return null
        }

        function cleanup() {
            AppModel.preview = null
            AppModel.run = null
        }

        function test_a_plan_with_a_trash_item_and_a_collapsed_group() {
            const sheet = make(sheets.plannedPreview([["Installers", 3], ["Documents", 450]], 1, 4, "", false))
            compare(findChild(sheet, "previewTitle").text, "Preview: " + Fmt.shown("Downloads"))
            compare(findChild(sheet, "previewSubtitle").text,
                    "453 of 453 items will be tidied · 1 to the Trash · 4 skipped")
            compare(findChild(sheet, "tidyButton").text, "Tidy 453 (1 to Trash)")
            compare(findChild(sheet, "cancelButton").text, "Cancel")
            tryVerify(function() { return rowWith(sheet, "collapse") !== null })
            // Collapse the Documents group (the second header).
            list(sheet).model.toggleCollapsed(4)
            shot.both(sheet, "preview-trash-and-collapsed")
            list(sheet).model.toggleCollapsed(4)
            list(sheet).positionViewAtEnd()
            tryVerify(function() { return rowWith(sheet, "showMore") !== null })
            compare(rowWith(sheet, "showMore").text, "Show 150 more items in " + Fmt.shown("Documents"))
            shot.both(sheet, "preview-show-more")
        }

        // The list keeps rows it no longer needs for reuse; such a row must not stay where
        // Tab or a screen reader finds it, or a collapsed group's items could still be ticked.
        function test_a_collapsed_groups_items_are_gone_for_the_keyboard_and_screen_readers() {
            const sheet = make(sheets.plannedPreview([["Installers", 3], ["Documents", 4]], 0, 0, "", false))
            const l = list(sheet)
            tryVerify(function() { return rowWith(sheet, "collapse") !== null })
            function shownItemsOf(group) {
                let names = []
                for (let i = 0; i < l.contentItem.children.length; ++i) {
                    const row = l.contentItem.children[i]
                    if (row.visible && row.rowKind === 2 && row.name.indexOf(group) >= 0) names.push(row.name)
                }
                return names
            }
            tryVerify(function() { return shownItemsOf("Installers").length === 3 })
            l.model.toggleCollapsed(0)
            tryVerify(function() { return l.count === 6 })
            tryVerify(function() { return shownItemsOf("Installers").length === 0 }, 2000, "a collapsed item is still shown")
            compare(shownItemsOf("Documents").length, 4)
            findChild(sheet, "cancelButton").forceActiveFocus()
            for (let n = 0; n < 16; ++n) {
                keyClick(Qt.Key_Tab)
                for (let p = sheet.Window.activeFocusItem; p; p = p.parent)
                    verify(p.visible, "Tab rests on a hidden control: " + sheet.Window.activeFocusItem)
            }
            l.model.toggleCollapsed(0)
            tryVerify(function() { return shownItemsOf("Installers").length === 3 })
        }

        function test_already_tidy() {
            const sheet = make(sheets.plannedPreview([], 0, 0, "", false))
            compare(findChild(sheet, "unavailableTitle").text, "Already tidy")
            verify(!findChild(sheet, "tidyButton").visible)
            compare(findChild(sheet, "cancelButton").text, "Close")
            shot.both(sheet, "preview-already-tidy")
        }

        function test_looking_and_needs_access() {
            const looking = make(sheets.openPreview("", false))
            compare(findChild(looking, "previewSubtitle").text, "Looking through “" + Fmt.shown("Downloads") + "”…")
            verify(!findChild(looking, "tidyButton").visible)
            const locked = make(sheets.openPreview("The folder can’t be read. Check its permissions.", true))
            compare(findChild(locked, "unavailableTitle").text, "Sorvane File needs access")
            verify(findChild(locked, "grantAccess").visible)
            verify(findChild(locked, "tryAgain").visible)
            verify(!findChild(locked, "previewSubtitle").visible)
        }

        function test_trash_confirmation() {
            const sheet = make(sheets.plannedPreview([["Old", 2], ["Docs", 3]], 2, 0, "", false))
            compare(findChild(sheet, "tidyButton").text, "Tidy 5 (2 to Trash)")
            verify(findChild(sheet, "tidyButton").destructive)
            mouseClick(findChild(sheet, "tidyButton"))
            const confirm = findChild(sheet, "confirmTrash")
            tryVerify(function() { return confirm.visible })
            shot.both(top.Window.window.contentItem, "preview-trash-confirmation")
            // Cancel has the focus: Return gives the question up, as Escape does.
            tryCompare(sheet.Window.activeFocusItem, "objectName", "confirmCancel")
            keyClick(Qt.Key_Return)
            tryVerify(function() { return !confirm.visible })
            wait(500)
            verify(AppModel.run === null, "Return on the question tidied")
            mouseClick(findChild(sheet, "tidyButton"))
            tryVerify(function() { return confirm.visible })
            tryCompare(sheet.Window.activeFocusItem, "objectName", "confirmCancel")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !confirm.visible })
        }

        function test_switches_change_the_counts_at_once() {
            const sheet = make(sheets.plannedPreview([["Docs", 3]], 0, 0, "", false))
            const rows = list(sheet).model
            rows.setInclude(1, false)
            compare(findChild(sheet, "tidyButton").text, "Tidy 2 Items")
            compare(findChild(sheet, "previewSubtitle").text, "2 of 3 items will be tidied")
            rows.setInclude(0, false)
            verify(!findChild(sheet, "tidyButton").visible)
            compare(findChild(sheet, "cancelButton").text, "Close")
            rows.setInclude(1, true)
            compare(findChild(sheet, "tidyButton").text, "Tidy 1 Item")
        }

        function test_return_approves_and_the_files_move() {
            const folder = sheets.makeFolder("Preview Return", ["a.pdf", "b.jpg"])
            sheets.previewFolder(folder, "Preview Return", false)
            const sheet = make(AppModel.preview)
            tryVerify(function() { return AppModel.preview && AppModel.preview.hasPlan }, 10000)
            compare(findChild(sheet, "tidyButton").text, "Tidy 2 Items")
            keyClick(Qt.Key_Return)
            verify(AppModel.preview === null, "approval closes the preview at once")
            tryVerify(function() { return AppModel.run !== null && !AppModel.runInProgress }, 10000)
            compare(AppModel.run.title, "Tidying “Preview Return”")
            compare(sheets.filesIn(folder), [])
        }

        function test_from_outside_return_does_not_approve_and_escape_cancels() {
            const folder = sheets.makeFolder("Preview Outside", ["a.pdf"])
            sheets.previewFolder(folder, "Preview Outside", true)
            const sheet = make(AppModel.preview)
            tryVerify(function() { return AppModel.preview && AppModel.preview.hasPlan }, 10000)
            verify(findChild(sheet, "saveAsSetup").visible)
            keyClick(Qt.Key_Return)
            verify(AppModel.preview !== null)
            wait(500)
            verify(AppModel.run === null)
            // Return on a focused button presses that button.
            findChild(sheet, "cancelButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(AppModel.preview === null)

            sheets.previewFolder(folder, "Preview Outside", true)
            make(AppModel.preview)
            keyClick(Qt.Key_Escape)
            verify(AppModel.preview === null)
            compare(sheets.filesIn(folder), ["a.pdf"])
        }
    }
}
