import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The settings window's tabs against the shared model's temporary data folder.
Item {
    id: top

    width: 600
    height: 440

    Component {
        id: settingsView
        SettingsView {
            width: 600
            height: 440
        }
    }
    Component {
        id: generalTab
        GeneralSettings {
            width: 600
            height: 400
        }
    }
    Component {
        id: ignoreTab
        IgnoreSettings {
            width: 600
            height: 400
        }
    }
    Component {
        id: learnedTab
        LearnedSettings {
            width: 600
            height: 400
        }
    }

    TestCase {
        id: test

        name: "Settings"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function init() {
            fixture.clear()
        }

        function find(item, name) {
            return findChild(item, name)
        }

        function test_general_retention_loads_stores_and_writes_back() {
            fixture.setSetting("historyDays", "365")
            const tab = createTemporaryObject(generalTab, top)
            tab.load()
            compare(tab.days, 365)
            const picker = find(tab, "retention")
            compare(picker.currentText, "1 year")
            picker.activated(0)
            compare(tab.days, 30)
            compare(fixture.setting("historyDays"), "30")
        }

        function test_general_unlisted_retention_is_kept_not_replaced() {
            fixture.setSetting("historyDays", "45")
            const tab = createTemporaryObject(generalTab, top)
            tab.load()
            const picker = find(tab, "retention")
            compare(picker.currentIndex, -1)
            compare(picker.displayText, "45 days")
            compare(fixture.setting("historyDays"), "45")
        }

        function test_general_update_switch_and_footer() {
            const tab = createTemporaryObject(generalTab, top)
            const toggle = find(tab, "checkUpdates")
            verify(toggle.checked, "on while nothing is stored")
            toggle.toggled(false)
            compare(fixture.setting("checkUpdates"), "false")
            tryCompare(toggle, "checked", false)
            compare(find(tab, "download").visible, false)
            verify(find(tab, "checkNow").enabled)
        }

        function test_general_welcome_guide_again() {
            AppModel.showOnboarding = false
            const tab = createTemporaryObject(generalTab, top)
            mouseClick(find(tab, "welcomeAgain"))
            verify(AppModel.showOnboarding)
            AppModel.showOnboarding = false
        }

        function test_general_pause_switch_follows_the_model() {
            const tab = createTemporaryObject(generalTab, top)
            const pause = find(tab, "pause")
            pause.toggled(true)
            verify(AppModel.automationPaused)
            compare(pause.checked, true)
            AppModel.setAutomationPaused(false)
            compare(pause.checked, false)
        }

        // The test program runs from its build folder, which cannot be registered at login.
        function test_general_refused_open_at_login_shows_off_again() {
            const tab = createTemporaryObject(generalTab, top)
            const row = find(tab, "launchAtLogin")
            const toggle = find(row, "switch")
            waitForRendering(tab)
            mouseClick(toggle)
            verify(AppModel.alert.indexOf("Couldn’t change Open at Login") === 0, AppModel.alert)
            verify(!AppModel.launchAtLogin)
            compare(toggle.checked, false, "the switch shows the unchanged state")
            AppModel.alert = ""
            mouseClick(row.children[0])
            compare(toggle.checked, false, "also when the label was clicked")
            AppModel.alert = ""
        }

        function test_ignore_add_trims_refuses_duplicates_and_stores() {
            const tab = createTemporaryObject(ignoreTab, top)
            tab.load()
            const field = find(tab, "pattern")
            const add = find(tab, "add")
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(tab.newEntry, "  ")
            verify(!add.enabled, "only blanks: Add stays off")
            keyClick(Qt.Key_Return)
            compare(tab.entries.length, 0)

            tab.newEntry = "  *.psd\t"
            verify(add.enabled)
            keyClick(Qt.Key_Return)
            compare(tab.entries, ["*.psd"])
            compare(tab.newEntry, "")
            compare(fixture.ignoreList(), ["*.psd"])

            tab.newEntry = "*.psd"
            mouseClick(add)
            compare(tab.entries, ["*.psd"])
            compare(tab.newEntry, "*.psd", "a listed pattern stays in the field")
            tab.newEntry = "*.PSD"
            mouseClick(add)
            compare(tab.entries, ["*.psd", "*.PSD"])
        }

        function test_ignore_rows_show_symbol_and_remove_every_copy() {
            fixture.setSetting("ignoreList", JSON.stringify({ entries: ["~/Keep", "Keep*", "~/Keep"] }))
            const tab = createTemporaryObject(ignoreTab, top)
            tab.load()
            compare(tab.entries.length, 3)
            const list = find(tab, "entries")
            tryCompare(list, "count", 3)
            const button = find(list.itemAtIndex(0), "remove")
            compare(button.Accessible.name, "Remove “~/Keep” from the ignore list")
            mouseClick(button)
            compare(tab.entries, ["Keep*"])
            compare(fixture.ignoreList(), ["Keep*"])
        }

        function test_ignore_choose_offers_file_and_folder() {
            const tab = createTemporaryObject(ignoreTab, top)
            mouseClick(find(tab, "choose"))
            const menu = find(tab, "chooseMenu")
            tryVerify(function() { return menu.opened })
            compare([menu.itemAt(0).text, menu.itemAt(1).text], ["File…", "Folder…"])
            menu.close()
        }

        function test_learned_empty_shows_nothing_yet_and_no_reset() {
            const tab = createTemporaryObject(learnedTab, top)
            tab.load()
            verify(find(tab, "nothingYet").visible)
            verify(!find(tab, "suggestions").visible)
            verify(!find(tab, "reset").enabled)
        }

        function test_learned_suggestion_alone_enables_reset_and_adds_a_rule() {
            fixture.addSuggestion("Downloads", "pdf", "Invoices", ["a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"])
            const tab = createTemporaryObject(learnedTab, top)
            tab.load()
            verify(find(tab, "suggestions").visible)
            verify(find(tab, "reset").enabled)
            const before = fixture.ruleCount("Downloads")
            const rows = find(tab, "suggestions")
            let addRule = null
            function search(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.text === "Add Rule") addRule = c
                    search(c)
                }
            }
            search(rows)
            verify(addRule)
            waitForRendering(tab)
            mouseClick(addRule)
            compare(fixture.ruleCount("Downloads"), before + 1)
            verify(!find(tab, "suggestions").visible)
        }

        function test_learned_forget_and_reset() {
            fixture.addLesson("PDFs", "invoice*", "You put 2 items back with Undo")
            fixture.addLesson("Images", "img_*.jpg", "You moved 2 items out")
            const tab = createTemporaryObject(learnedTab, top)
            tab.load()
            const list = find(tab, "lessons")
            tryCompare(list, "count", 2)
            const forget = find(list.itemAtIndex(0), "forget")
            verify(forget.Accessible.name.startsWith("Forget this: "))
            waitForRendering(tab)
            mouseClick(forget)
            tryCompare(list, "count", 1)

            mouseClick(find(tab, "reset"))
            verify(tab.confirmReset)
            const dialog = find(tab, "confirmReset")
            tryVerify(function() { return dialog.opened })
            mouseClick(find(dialog, "confirmResetButton"))
            tryVerify(function() { return !tab.confirmReset })
            verify(find(tab, "nothingYet").visible)
            verify(["", "[]"].includes(fixture.setting("lessons")))
        }

        function test_learned_switch_stores() {
            const tab = createTemporaryObject(learnedTab, top)
            const toggle = find(tab, "learn")
            verify(toggle.checked)
            mouseClick(toggle)
            compare(fixture.setting("learnEnabled"), "false")
            verify(!toggle.checked)
        }

        function test_screenshots() {
            fixture.setSetting("ignoreList", JSON.stringify({ entries: ["~/Projects/Keep", "*.sketch", "Keep*", "/mnt/backup/Old"] }))
            fixture.addSuggestion("Downloads", "pdf", "Invoices", ["Invoice-0412.pdf", "Invoice-0413.pdf", "Invoice-0414.pdf"])
            fixture.addLesson("Installers", "setup-*.deb", "You put 2 items back with Undo")
            fixture.addLesson("Images", "img_*.jpg", "You moved 2 items out of “Images”")
            const view = createTemporaryObject(settingsView, top)
            const bar = view.header
            const names = ["settings-general", "settings-ignore-list", "settings-learned"]
            for (let i = 0; i < 3; ++i) {
                bar.currentIndex = i
                wait(100)
                shot.both(view, names[i])
            }
        }
    }
}
