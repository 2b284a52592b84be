import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The folder-setup page on the shared model: which parts show and which controls are
// enabled for a setup's state, and its screenshots.
Item {
    id: top

    width: 900
    height: 2600

    ProfilePage {
        id: loosePage
    }
    Component {
        id: ruleRow
        RuleRow {
            width: 600
            page: loosePage
        }
    }
    Component {
        id: pageView
        ProfileView {
            width: 900
            height: 2600
        }
    }
    // A page shorter than its content, as in a window.
    Component {
        id: shortView
        ProfileView {
            width: 900
            height: 500
        }
    }

    TestCase {
        id: test

        name: "SetupPage"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function setupIdOf(path) {
            const list = AppModel.profilesModel
            for (let i = 0; i < list.rowCount(); ++i) {
                const row = list.index(i, 0)
                if (list.data(row, Qt.UserRole + 3) === path) return list.data(row, Qt.UserRole + 1)
            }
            return ""
        }
        function addSetup(name) {
            const path = fixture.makeHomeFolder(name)
            const id = AppModel.addFolderFromView("file://" + path, false, false)
            verify(id.length > 0)
            return id
        }
        function open(id) {
            const view = createTemporaryObject(pageView, top, { profileId: id })
            verify(view)
            return view
        }
        function child(view, name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }
        function pageOf(view) {
            return child(view, "profilePage")
        }

        function init() {
            fixture.clear()
            AppModel.alert = ""
        }
        function cleanup() {
            AppModel.preview = null
        }
        function storeSetup(id, change) {
            const setup = JSON.parse(AppModel.profileJson(id))
            change(setup)
            AppModel.saveJson(JSON.stringify(setup))
        }

        function test_screenshots() {
            // A cloud folder that has gone, with a suggestion for it.
            fixture.makeHomeFolder("Dropbox/.dropbox")
            fixture.makeHomeFolder("Dropbox/Inbox")
            fixture.addSuggestion("Dropbox/Inbox", "pdf", "Invoices", ["March.pdf", "April.pdf"])
            fixture.refreshModel()
            const inbox = setupIdOf("~/Dropbox/Inbox")
            verify(inbox.length > 0)
            storeSetup(inbox, function(setup) { setup.name = "Inbox" })
            let view = open(inbox)
            let page = pageOf(view)
            fixture.setFolderAnswer(fixture.makeHomeFolder("Dropbox") + "/Gone")
            page.chooseSource()
            tryVerify(function() { return page.sourceMissing })
            verify(page.folderWarning.length > 0)
            compare(page.suggestions.length, 1)
            shot.both(view, "setup-page-warnings-suggestion")
            view.destroy()

            // Downloads with its ready-made rules, one rule off and a rule of the user's
            // that sends items to the Trash; a weekly schedule.
            const downloads = addSetup("Downloads")
            view = open(downloads)
            page = pageOf(view)
            page.addDownloadsAutopilot()
            AppModel.alert = ""
            page.setRuleEnabled(page.rules.idAt(1), false)
            page.mergeSavedRule(JSON.stringify({
                name: "Old screenshots to Trash", enabled: true, match: "all",
                conditions: [{ field: "name", op: "startsWith", value: "Screenshot" }],
                actions: [{ kind: "trash", value: "" }]
            }))
            page.setScheduleKind(3)
            page.pickTime(8, 30)
            AppModel.preview = null
            verify(page.nextRun.length > 0)
            shot.both(child(view, "rulesCard"), "setup-rules-downloads")
            shot.both(child(view, "automationCard"), "setup-automation-weekly")
            page.setScheduleKind(1)
            page.setMinute(5)
            compare(page.minuteLabel, ":05")
            shot.both(child(view, "automationCard"), "setup-automation-hourly")
            view.destroy()

            // A stored value the new-items picker does not list.
            const odd = addSetup("Odd")
            storeSetup(odd, function(setup) { setup.options.leaveRecentDays = 3 })
            view = open(odd)
            page = pageOf(view)
            compare(page.newItemsIndex, -1)
            compare(child(view, "newItems").current, -1)
            shot.both(child(view, "optionsCard"), "setup-options-unlisted")
            shot.both(child(view, "recentCard"), "setup-recent-empty")
        }

        function test_missingSetupShowsThePlaceholder() {
            const view = open("6B0C8C3E-0000-4000-8000-000000000001")
            const page = pageOf(view)
            verify(!page.found)
            compare(AppModel.profilesModel.rowCount(), 0)
            shot.both(view, "setup-not-found")
        }

        function test_scheduleRowShowsWhatTheKindNeeds() {
            const view = open(addSetup("Schedules"))
            const page = pageOf(view)
            const weekday = child(view, "weekday")
            const time = child(view, "timeOfDay")
            const minute = child(view, "hourlyMinute")
            const limits = child(view, "automationLimits")
            const rows = [
                { kind: 0, weekday: false, time: false, minute: false, limits: false },
                { kind: 1, weekday: false, time: false, minute: true, limits: true },
                { kind: 2, weekday: false, time: true, minute: false, limits: true },
                { kind: 3, weekday: true, time: true, minute: false, limits: true },
                { kind: 4, weekday: false, time: false, minute: false, limits: true }
            ]
            for (const row of rows) {
                page.setScheduleKind(row.kind)
                AppModel.preview = null
                compare(weekday.visible, row.weekday, "weekday " + row.kind)
                compare(time.visible, row.time, "time " + row.kind)
                compare(minute.visible, row.minute, "minute " + row.kind)
                compare(limits.visible, row.limits, "limits " + row.kind)
                compare(page.nextRun.length > 0, row.kind >= 1 && row.kind <= 3, "next run " + row.kind)
            }
            page.setScheduleKind(0)
            page.setWatch(true)
            AppModel.preview = null
            verify(limits.visible)
            page.setWatch(false)
            verify(!limits.visible)
        }

        function test_emptiedFoldersSwitchFollowsSubfolders() {
            const view = open(addSetup("Options"))
            const page = pageOf(view)
            const sub = child(view, "includeSubfolders")
            const empty = child(view, "removeEmptyFolders")
            page.setSwitch("includeSubfolders", false)
            verify(!empty.enabled)
            compare(empty.checked, page.switches.removeEmptyFolders)
            page.setSwitch("includeSubfolders", true)
            verify(empty.enabled)
            verify(sub.checked)
        }

        function within(item, ancestor) {
            for (let p = item; p; p = p.parent)
                if (p === ancestor) return true
            return false
        }

        // Return goes to the focused control first; the page previews only when none takes it.
        function test_returnPressesTheFocusedControlBeforePreviewing() {
            const view = open(addSetup("Keys"))
            const remove = child(view, "removeSetup")
            remove.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => child(view, "removeConfirmation").visible)
            compare(AppModel.preview, null)
            child(view, "removeConfirmation").close()
            tryVerify(() => !child(view, "removeConfirmation").visible)

            const sub = child(view, "includeSubfolders")
            const was = sub.checked
            sub.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(pageOf(view).switches.includeSubfolders, !was)
            compare(AppModel.preview, null)

            child(view, "setupName").forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(AppModel.preview !== null)
        }

        // A control the keyboard reaches below the fold is scrolled into view.
        function test_theFocusedControlIsScrolledIntoView() {
            const view = createTemporaryObject(shortView, top, { profileId: addSetup("Scrolling") })
            const flick = child(view, "pageScroll").contentItem
            compare(flick.contentY, 0)
            const remove = child(view, "removeSetup")
            remove.forceActiveFocus()
            const y = remove.mapToItem(flick, 0, 0).y
            verify(flick.contentY > 0)
            verify(y >= 0 && y + remove.height <= flick.height, "at " + y)
            const name = child(view, "setupName")
            name.forceActiveFocus()
            verify(name.mapToItem(flick, 0, 0).y >= 0, "the name field stays above the view")
        }

        // While the rule editor is open, Tab stays in it and the page beneath is out of reach.
        function test_theRuleEditorKeepsTheKeyboard() {
            const view = open(addSetup("Editing"))
            const page = pageOf(view)
            page.editNewRule()
            const sheet = child(view, "ruleEditorSheet")
            tryVerify(() => sheet.opened)
            verify(!child(view, "pageScroll").enabled)
            tryVerify(() => top.Window.activeFocusItem && top.Window.activeFocusItem.objectName === "ruleName")
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                verify(within(top.Window.activeFocusItem, sheet.contentItem),
                       "Tab " + i + " reached " + top.Window.activeFocusItem)
            }
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            verify(child(view, "pageScroll").enabled)
            compare(page.editingRuleId, "")
        }

        function test_ruleMenuEnablementAtTheEnds() {
            const cases = [
                { index: 0, count: 1, up: false, down: false },
                { index: 0, count: 3, up: false, down: true },
                { index: 1, count: 3, up: true, down: true },
                { index: 2, count: 3, up: true, down: false }
            ]
            for (const c of cases) {
                const row = createTemporaryObject(ruleRow, top, {
                    index: c.index, count: c.count, ruleId: "A", name: "Invoices", ruleEnabled: false,
                    builtIn: false, symbol: "wand.and.stars", kind: "", trashes: false, summary: "Name contains x"
                })
                verify(row)
                compare(child(row, "moveUp").enabled, c.up, "up " + JSON.stringify(c))
                compare(child(row, "moveToTop").enabled, c.up, "top " + JSON.stringify(c))
                compare(child(row, "moveDown").enabled, c.down, "down " + JSON.stringify(c))
            }
        }
    }
}
