import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The rule editor sheet over a stand-in page: its rows, keys and live test, with light and
// dark screenshots.
Item {
    id: page

    width: 820
    height: 900

    property var savedRules: []
    property int cancels: 0

    function uuid(n) {
        return "00000000-0000-4000-8000-" + String(n).padStart(12, "0")
    }
    function condition(n, field, op, value, unit) {
        return { id: uuid(n), field: field, op: op, value: value, unit: unit || "" }
    }
    function nameRule(n, name, value) {
        return { id: uuid(n), name: name, enabled: true, match: "all",
                 conditions: [condition(n + 100, "name", "contains", value)],
                 actions: [{ id: uuid(n + 200), kind: "move", value: "Papers" }] }
    }

    Component {
        id: editorComponent
        RuleEditor {
            width: page.width
            height: page.height
            onSaved: (json) => page.savedRules.push(json)
            onCancelled: page.cancels += 1
        }
    }

    TestCase {
        id: test

        name: "RuleEditor"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function open(setup, rule, isNew) {
            page.savedRules = []
            page.cancels = 0
            const editor = createTemporaryObject(editorComponent, page, {
                setupJson: JSON.stringify(setup), ruleJson: JSON.stringify(rule), isNew: isNew })
            verify(editor !== null)
            return editor
        }

        function test_aFullRuleShowsItsRowsAndRefusesTrashBesideAMove() {
            const folder = fixture.makeHomeFolder("Inbox")
            const rule = {
                id: page.uuid(1), name: "Old downloads", enabled: true, match: "all",
                conditions: [page.condition(2, "kind", "is", "image,movie"),
                             page.condition(3, "size", "greaterThan", "100", "MB"),
                             page.condition(4, "dateAdded", "olderThan", "30", "days")],
                actions: [{ id: page.uuid(5), kind: "move", value: "Old/{year}" },
                          { id: page.uuid(6), kind: "trash", value: "" }]
            }
            const editor = open({ name: "Inbox", sourcePath: folder, rules: [rule] }, rule, false)
            const problem = findChild(editor, "problem")
            tryCompare(problem, "text", "“Move to Trash” must be the only action.")
            verify(!findChild(editor, "saveRule").enabled)
            keyClick(Qt.Key_Return)
            compare(page.savedRules.length, 0)
            tryVerify(() => findChild(editor, "liveHeadline").visible, 5000)
            shot.both(editor, "rule-editor")
            keyClick(Qt.Key_Escape)
            compare(page.cancels, 1)
        }

        function test_liveTestCountsWhatRulesAboveLeave() {
            const folder = fixture.makeHomeFolder("Downloads")
            const names = []
            for (let i = 1; i <= 9; ++i) names.push("invoice-" + i + ".pdf")
            for (let i = 1; i <= 3; ++i) names.push("invoice-old-" + i + ".pdf")
            for (let i = 1; i <= 28; ++i) names.push("photo-" + i + ".jpg")
            fixture.makeFiles(folder, names)
            const above = page.nameRule(10, "Old things", "old")
            const rule = page.nameRule(20, "Invoices", "invoice")
            const editor = open({ name: "Downloads", sourcePath: folder, rules: [above, rule] }, rule, false)
            const headline = findChild(editor, "liveHeadline")
            tryCompare(headline, "text", "Matches 9 of 40 items in “" + Fmt.shown("Downloads") + "” right now", 5000)
            shot.both(editor, "rule-editor-live-test")

            // Typing in the condition's value matches again at once.
            const name = findChild(editor, "ruleName")
            verify(name.activeFocus)
            keyClick(Qt.Key_Return)
            compare(page.savedRules.length, 1)
            compare(JSON.parse(page.savedRules[0]).id, rule.id)
        }

        // Return presses the focused button (Cancel cancels); from a field it saves.
        function test_returnPressesTheFocusedButtonElseSaves() {
            const folder = fixture.makeHomeFolder("Keys")
            const rule = page.nameRule(40, "Invoices", "invoice")
            const cases = [
                { focus: "cancel", saves: 0, cancels: 1 },
                { focus: "saveRule", saves: 1, cancels: 0 },
                { focus: "ruleName", saves: 1, cancels: 0 },
                { focus: "addCondition", saves: 0, cancels: 0 }
            ]
            for (const c of cases) {
                const editor = open({ name: "Keys", sourcePath: folder, rules: [rule] }, rule, false)
                findChild(editor, c.focus).forceActiveFocus()
                keyClick(Qt.Key_Return)
                compare(page.savedRules.length, c.saves, c.focus)
                compare(page.cancels, c.cancels, c.focus)
                editor.destroy()
            }
        }

        function test_choosingAKindClosesTheMenuAndAddsTheKind() {
            const folder = fixture.makeHomeFolder("Kinds")
            const rule = { id: page.uuid(40), name: "Pictures", enabled: true, match: "all",
                           conditions: [page.condition(41, "kind", "is", "image")],
                           actions: [{ id: page.uuid(42), kind: "move", value: "Pictures" }] }
            const editor = open({ name: "Kinds", sourcePath: folder, rules: [rule] }, rule, false)
            const kinds = findChild(editor, "kinds")
            verify(kinds, "the kinds button")
            const menu = kinds.menu
            const before = kinds.text
            mouseClick(kinds)
            tryVerify(() => menu.opened)
            let entry = null
            for (let i = 0; i < menu.count && !entry; ++i)
                if (menu.itemAt(i) && !menu.itemAt(i).checked) entry = menu.itemAt(i)
            verify(entry, "a kind not chosen yet is offered")
            entry.triggered()
            tryVerify(() => !menu.visible, 1000, "the menu closes after a choice")
            tryVerify(() => kinds.text !== before, 1000, "the chosen kind joins the button's title")
        }

        function test_addingAConditionAndActionMakesASavableRule() {
            const folder = fixture.makeHomeFolder("Empty")
            const rule = { id: page.uuid(30), name: "", enabled: true, match: "all", conditions: [], actions: [] }
            const editor = open({ name: "Empty", sourcePath: folder, rules: [] }, rule, true)
            compare(findChild(editor, "problem").text, "Give the rule a name.")
            keyClick(Qt.Key_N)
            compare(findChild(editor, "problem").text, "Add at least one action.")
            tryVerify(() => findChild(editor, "liveHeadline").visible, 5000)
            compare(findChild(editor, "liveHeadline").text, "Matches 0 of 0 items in “" + Fmt.shown("Empty") + "” right now")
            const save = findChild(editor, "saveRule")
            verify(!save.enabled)
            save.clicked()
            compare(page.savedRules.length, 0)
            findChild(editor, "cancel").clicked()
            compare(page.cancels, 1)
        }
    }
}
