import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The duplicates screen on folders of the test's home: two sets found, the confirmation,
// and a folder without copies; light and dark pictures.
Item {
    id: top

    width: 1000
    height: 620

    Component {
        id: duplicates
        DuplicatesView {
            anchors.fill: parent
        }
    }

    TestCase {
        id: test

        name: "Duplicates"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function search(view, folder) {
            fixture.setFolderAnswer(folder)
            mouseClick(findChild(view, "chooseFolder"))
            const search = findChild(view, "search")
            tryVerify(function() { return search.enabled }, 5000, "the folder is chosen")
            fixture.setFolderAnswer("")
            mouseClick(search)
        }

        function test_two_sets_and_the_confirmation() {
            const a = "a".repeat(4000)
            const b = "b".repeat(9000)
            const folder = historyFixture.makeFolder("Dupes", {
                "Report.pdf": a, "Report copy.pdf": a, "Old/Report.pdf": a,
                "photo.jpg": b, "photo (2).jpg": b, "unique.txt": "u".repeat(5000)})
            const view = createTemporaryObject(duplicates, top)
            shot.both(view, "duplicates-empty")
            search(view, folder)
            const sets = findChild(view, "duplicateSets")
            tryVerify(function() { return sets.visible && sets.count === 7 }, 10000)
            const trash = findChild(view, "trashExtras")
            compare(trash.text, "Move 3 Extra Copies to Trash")
            shot.both(view, "duplicates-sets")

            // A screen reader's press chooses the copy to keep for the whole set.
            function option(name, place) {
                for (let i = 0; i < sets.count; ++i) {
                    const row = sets.itemAtIndex(i)
                    if (row && !row.isHeader && row.name === name && row.place === place)
                        return findChild(row, "keepOption")
                }
                return null
            }
            const copy = option("Report copy.pdf", "Dupes")
            const kept = [option("Report.pdf", "Dupes"), option("Report.pdf", "Old"), copy]
                .filter(o => o.checked)
            compare(kept.length, 1, "one copy of the set is kept")
            verify(kept[0] !== copy)
            copy.Accessible.pressAction()
            tryVerify(function() { return copy.checked && !kept[0].checked })
            compare(trash.text, "Move 3 Extra Copies to Trash")
            mouseClick(trash)
            const dialog = findChild(view, "trashConfirmation")
            tryVerify(function() { return dialog.opened })
            compare(dialog.title, "Move 3 duplicate files to the Trash?")
            // The dialog lies on the window's overlay, above the view: the picture takes both.
            shot.both(top.Window.window.contentItem, "duplicates-confirmation")
            // A change of appearance while the question shows reaches its buttons too.
            const cancel = findChild(dialog.footer, "confirmCancel")
            for (const look of ["light", "dark"]) {
                fixture.setAppearance(look)
                tryVerify(function() { return Theme.dark === (look === "dark") })
                wait(50)
                compare(cancel.palette.button, view.palette.button, look)
                compare(cancel.palette.buttonText, view.palette.buttonText, look)
            }
            fixture.setAppearance("")
            verify(cancel.activeFocus, "Cancel has the focus")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !dialog.visible })
            verify(sets.visible, "cancelling keeps the sets")
        }

        function test_a_folder_without_copies() {
            const folder = historyFixture.makeFolder("Plain", {"a.txt": "a".repeat(3000), "b.txt": "b".repeat(4000)})
            const view = createTemporaryObject(duplicates, top)
            search(view, folder)
            tryVerify(function() { return findChild(view, "emptyState").title === "No duplicates found" }, 10000)
            shot.both(view, "duplicates-none")
        }
    }
}
