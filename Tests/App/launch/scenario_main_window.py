"""The main window as a screen reader user drives it: a folder previewed from a link is
saved as a folder setup; the next start lists that setup in the sidebar; a link opens
"Preview: <name>"; "Tidy n Items" tidies the folder and "Undo Tidy" puts every file
back, the disk checked after each."""
import os
import subprocess
import time

import atspi as ui

NAME = "Scenario Inbox"
FILES = ["Invoice.pdf", "Photo.jpg", "Song.mp3"]


def files_in(folder):
    return sorted(f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))


def send_link(link):
    # A second start hands the link to the running program and ends.
    subprocess.run([ui.APP, link], timeout=30, check=False)


def scenario():
    folder = os.path.join(ui.HOME, NAME)
    os.makedirs(folder, exist_ok=True)
    for f in FILES:
        with open(os.path.join(folder, f), "w") as out:
            out.write("x")

    app = ui.App.start()
    if ui.find_all(app.node, "push button", "Skip"):
        app.press(name="Skip")
    send_link("sorvanefiles://tidy?path=" + folder)
    app.find("label", contains="Preview: ", timeout=20)
    app.press(name="Save as a Folder Setup")
    app.gone("push button", "Save as a Folder Setup")
    app.press(name="Cancel", timeout=20)
    app.gone("label", contains="Preview: ")
    app.quit()

    again = ui.App.start()
    again.find(contains=NAME, timeout=20)
    ui.shot("installed-main-window-sidebar.png")
    send_link("sorvanefiles://preview?profile=" + NAME.replace(" ", "%20"))
    title = again.find("label", contains="Preview: ", timeout=20)
    if NAME not in ui.name(title):
        ui.fail(f"the preview is titled {ui.name(title)!r}")
    tidy = again.find("push button", f"Tidy {len(FILES)} Items", timeout=20)
    ui.shot("installed-main-window-preview.png")
    ui.press(tidy)
    again.find(contains="All tidy", timeout=30)
    left = files_in(folder)
    if left:
        ui.fail(f"the tidy left {left} in the folder")
    ui.shot("installed-main-window-tidied.png")

    again.press(name="Undo Tidy")
    again.find(contains="Undo complete", timeout=30)
    back = files_in(folder)
    if back != sorted(FILES):
        ui.fail(f"after the undo the folder holds {back}, not {sorted(FILES)}")
    again.press(name="Done")
    again.gone(contains="Undo complete")
    again.quit()


ui.main(scenario)
