import QtQuick
import QtQuick.Controls
import QtTest
import Sorvane

// The main window's frame: the detail the selection picks (made anew for each setup),
// the sidebar with setups and tools, the welcome view, and the start-up error's
// placeholder; screenshots of each.
Item {
    id: top

    width: 1100
    height: 720

    MenuCommands {
        id: menuCommands
    }
    Component {
        id: content
        ContentView {
            anchors.fill: parent
            commands: menuCommands
        }
    }
    Component {
        id: startupError
        Pane {
            anchors.fill: parent
            ContentUnavailable {
                anchors.fill: parent
                symbol: "exclamationmark.triangle"
                title: "Sorvane File couldn’t start"
                text: "The journal database could not be opened: disk I/O error"
            }
        }
    }

    TestCase {
        id: test

        name: "Frame"
        when: windowShown

        Screenshot {
            id: shot
            test: test
        }

        function init() {
            fixture.clear()
            AppModel.showOnboarding = false
            AppModel.select(AppModel.NoSelection)
        }

        function detailOf(view) { return findChild(view, "detail").item }

        function test_welcome_view_when_nothing_is_selected() {
            const view = createTemporaryObject(content, top)
            tryVerify(function() { return findChild(view, "chooseFolder") !== null })
            verify(findChild(view, "sidebarList").headerItem.children.length > 0)
            shot.both(view, "frame-welcome")
        }

        function test_the_detail_follows_the_selection_and_a_setup_page_is_new_per_id() {
            const folders = ["Frame A", "Frame B", "Frame C"].map(function(n) { return sheets.makeFolder(n, []) })
            const ids = folders.map(function(f) { return AppModel.addFolderFromView("file://" + f, false, false) })
            const view = createTemporaryObject(content, top)
            compare(AppModel.profilesModel.count, 3)
            AppModel.select(AppModel.ProfileSelection, ids[0])
            const first = detailOf(view)
            compare(first.profileId, ids[0])
            AppModel.select(AppModel.ProfileSelection, ids[1])
            const second = detailOf(view)
            verify(second !== first)
            compare(second.profileId, ids[1])
            AppModel.select(AppModel.HistorySelection)
            AppModel.select(AppModel.ProfileSelection, ids[1])
            verify(detailOf(view) !== second, "coming back makes the page afresh")
            AppModel.select(AppModel.DuplicatesSelection)
            shot.both(view, "frame-sidebar-three-setups")
        }

        function test_startup_error_placeholder() {
            const view = createTemporaryObject(startupError, top)
            shot.both(view, "frame-startup-error")
        }
    }
}
