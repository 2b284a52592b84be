import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// History on the shared model's journal: the run list with several statuses, a search
// with a hit whose file is gone, and a run's detail with a renamed move, a replaced item,
// a failed operation and "Partly undone" with its button; light and dark pictures.
Item {
    id: top

    width: 1000
    height: 620

    Component {
        id: history
        HistoryView {
            anchors.fill: parent
        }
    }

    // As wide as the main window leaves History at its smallest.
    Component {
        id: narrowHistory
        HistoryView {
            width: 659
            height: 620
        }
    }

    TestCase {
        id: test

        name: "History"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        property string partly: ""

        function typeText(value) {
            for (const c of value)
                keyClick(c)
        }

        function init() {
            historyFixture.clearJournal()
            historyFixture.addRun("Downloads", "done", [
                {kind: "move", src: "~/Downloads/Invoice.pdf", dst: "~/Documents/PDFs/Invoice.pdf", size: 120000}])
            historyFixture.addRun("Desktop", "failed", [
                {kind: "move", src: "~/Desktop/big.iso", dst: "~/Desktop/Disk Images/big.iso", state: "failed",
                 error: "There isn’t enough space on the disk."}], "schedule")
            historyFixture.addRun("Screenshots", "stopped", [
                {kind: "move", src: "~/Desktop/Screenshot 1.png", dst: "~/Pictures/Screenshot 1.png"}], "watch")
            test.partly = historyFixture.addRun("Downloads", "partlyUndone", [
                {kind: "mkdir", src: "~/Documents/PDFs"},
                {kind: "move", src: "~/Downloads/report.pdf", dst: "~/Documents/PDFs/report 2.pdf", size: 2400000},
                {kind: "trash", src: "~/Documents/PDFs/notes.txt", extra: "replaced"},
                {kind: "move", src: "~/Downloads/notes.txt", dst: "~/Documents/PDFs/notes.txt", state: "undone"},
                {kind: "move", src: "~/Downloads/locked.key", dst: "~/Documents/Keys/locked.key", state: "failed",
                 error: "You don’t have permission to move “locked.key”."}])
            historyFixture.changed()
        }

        function test_run_list_search_and_detail() {
            const view = createTemporaryObject(history, top)
            const runs = findChild(view, "runList")
            tryCompare(runs, "count", 4)
            shot.both(view, "history-runs")

            const field = findChild(view, "historySearch")
            field.forceActiveFocus()
            typeText("invoice")
            const hits = findChild(view, "searchResults")
            tryCompare(hits, "count", 1)
            verify(!runs.visible)
            tryVerify(function() { return hits.itemAtIndex(0) !== null })
            compare(hits.itemAtIndex(0).nowText, "Now: not found (moved or deleted outside Sorvane File)")
            shot.both(view, "history-search")

            // Open Tidy goes back to the list with that run's detail.
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            tryVerify(function() { return runs.visible })
            mouseClick(runs.itemAtIndex(0))
            tryVerify(function() { return findChild(view, "operations") !== null })
            const ops = findChild(view, "operations")
            tryCompare(ops, "count", 4)
            shot.both(view, "history-detail")
        }

        function test_an_empty_journal_and_a_search_without_hits() {
            historyFixture.clearJournal()
            historyFixture.changed()
            const view = createTemporaryObject(history, top)
            const nothing = findChild(view, "nothingTidied")
            tryVerify(function() { return nothing.visible }, 5000, "“Nothing tidied yet.” shows")
            compare(nothing.text, "Nothing tidied yet.")
            const field = findChild(view, "historySearch")
            field.forceActiveFocus()
            typeText("50%_x ")
            const noMoves = findChild(view, "noMoves")
            tryVerify(function() { return noMoves.visible }, 5000, "the no-moves line shows")
            verify(!nothing.visible)
            verify(noMoves.text.indexOf("No moves of a file called “") >= 0, noMoves.text)
            verify(noMoves.text.indexOf("50%_x ") > 0, "the text as typed, spaces kept: " + noMoves.text)
        }

        function test_a_narrow_detail_keeps_its_buttons_and_rows_inside() {
            const view = createTemporaryObject(narrowHistory, top)
            const runs = findChild(view, "runList")
            tryCompare(runs, "count", 4)
            mouseClick(runs.itemAtIndex(0))
            tryVerify(function() { return findChild(view, "operations") !== null })
            const ops = findChild(view, "operations")
            tryCompare(ops, "count", 4)
            const detail = ops.parent
            compare(ops.width, detail.width, "the operations fill the pane, no wider")
            function rightEdge(item) { return item.mapToItem(view, item.width, 0).x }
            verify(rightEdge(detail) <= view.width, "the detail ends at " + rightEdge(detail))
            verify(rightEdge(findChild(detail, "forget")) <= view.width, "Forget lies inside")
            const rest = findChild(detail, "putBackRest")
            verify(rest.visible)
            verify(rightEdge(rest) <= view.width, "the second undo button lies inside")
            shot.both(view, "history-detail-narrow")
        }

        function test_typing_only_spaces_keeps_the_list() {
            const view = createTemporaryObject(history, top)
            const field = findChild(view, "historySearch")
            field.forceActiveFocus()
            typeText("   ")
            verify(findChild(view, "runList").visible)
        }
    }
}
