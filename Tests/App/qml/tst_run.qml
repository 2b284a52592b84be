import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The run sheet in each of its states (with screenshots): which buttons there are, that
// hidden ones are out of the Tab order, and the heading of each outcome.
Item {
    id: top

    width: 620
    height: 640

    Component {
        id: sheetOf
        RunSheet {}
    }

    TestCase {
        id: test

        name: "RunSheet"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function make(kind) {
            const sheet = createTemporaryObject(sheetOf, top, { run: sheets.run(kind), width: 560 })
            sheet.forceActiveFocus()
            return sheet
        }
        function headingOf(sheet) {
            const headings = []
            for (const name of ["runTitle", "failedHeading", "outcomeHeading"]) {
                const h = findChild(sheet, name)
                if (h && h.visible) headings.push(h.text)
            }
            return headings.join("")
        }
        function shown(sheet, names) {
            return names.filter(function(n) { const b = findChild(sheet, n); return b && b.visible })
        }
        // The objectNames Tab reaches, once round.
        function tabOrder(sheet) {
            const seen = []
            for (let i = 0; i < 12; ++i) {
                keyClick(Qt.Key_Tab)
                const item = sheet.Window.activeFocusItem
                const name = item ? item.objectName : ""
                if (seen.indexOf(name) >= 0) break
                seen.push(name)
            }
            return seen
        }

        readonly property var buttons: ["stopButton", "closeButton", "undoTidy", "revealButton", "retryUndo",
                                        "putBackWithNewNames", "doneButton"]

        function test_states_data() {
            return [
                { tag: "running", heading: "Tidying “Downloads”", buttons: ["stopButton"] },
                { tag: "allTidy", heading: "All tidy", buttons: ["undoTidy", "revealButton", "doneButton"] },
                { tag: "problems", heading: "Tidied, with some problems", buttons: ["undoTidy", "revealButton", "doneButton"] },
                { tag: "stopped", heading: "Stopped", buttons: ["undoTidy", "revealButton", "doneButton"] },
                { tag: "undoIncomplete", heading: "Undo incomplete", buttons: ["retryUndo", "putBackWithNewNames", "doneButton"] },
                { tag: "undoError", heading: "Undo incomplete", buttons: ["retryUndo", "doneButton"] },
                { tag: "failed", heading: "Couldn’t tidy", buttons: ["closeButton"] },
            ]
        }
        function test_states(data) {
            const sheet = make(data.tag)
            compare(headingOf(sheet), data.heading)
            compare(shown(sheet, buttons), data.buttons)
            const reached = tabOrder(sheet)
            for (const b of buttons)
                compare(reached.indexOf(b) >= 0, data.buttons.indexOf(b) >= 0, b + " in the Tab order")
            compare(findChild(sheet, "breakdown").visible, data.tag === "allTidy")
            compare(findChild(sheet, "problems").visible, ["problems", "undoIncomplete"].indexOf(data.tag) >= 0)
            if (["running", "allTidy", "problems", "undoIncomplete"].indexOf(data.tag) >= 0)
                shot.both(sheet, "run-" + data.tag)
        }

        function test_running_sheet_stays_on_escape() {
            const sheet = make("running")
            compare(findChild(sheet, "runCount").text, "8 of 21")
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Return)
            compare(headingOf(sheet), "Tidying “Downloads”")
            mouseClick(findChild(sheet, "stopButton"))
            verify(sheet.run.cancel.value)
        }
    }
}
