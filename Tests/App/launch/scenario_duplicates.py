"""The duplicates screen in the installed program: a folder with copies is chosen through the
folder chooser, searched, a copy other than the suggested one is chosen to keep, the
question before the Trash is answered by keyboard (Escape and Cancel leave everything, the
Trash button sends the extra copies), and History undoes the removal. Controls are pressed
through the accessibility tree and by keyboard; the disk is checked after each step."""
import os

import atspi as ui
from steps import choose_in_sidebar, expect_files, files_under, finish_run, tab_walk, wait_focus

COPIES = os.path.join(ui.HOME, "Copies")
TRASHED = os.path.join(os.environ.get("XDG_DATA_HOME", os.path.join(ui.HOME, ".local", "share")),
                       "Trash", "files")
REPORT = b"r" * 5000
PHOTO = b"p" * 3000
FIXTURE = {
    "Report.pdf": REPORT,
    "Report copy.pdf": REPORT,
    os.path.join("Old", "Report.pdf"): REPORT,
    "photo.jpg": PHOTO,
    "photo (2).jpg": PHOTO,
    "unique.txt": b"u" * 4000,
}


def scenario():
    for rel, data in FIXTURE.items():
        path = os.path.join(COPIES, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    app = ui.App.start()
    ui.press(app.find("push button", "Skip", timeout=20))
    app.gone("push button", "Skip")
    choose_in_sidebar(app, "Duplicates")
    app.find("label", "Find Duplicates")
    app.find("label", "Choose a folder to search")
    # Qt 6.4 tells the accessibility bus nothing of a disabled Qt Quick control, so
    # Search reads as enabled; pressed, it does nothing.
    ui.press(app.find("push button", "Search"))
    if ui.find_all(app.node, "push button", "Stop"):
        ui.fail("Search started without a folder")

    # The folder chooser: typed path, Return.
    ui.press(app.find("push button", "Choose Folder…"))
    app.window("Choose a folder to search for duplicates", timeout=15)
    ui.type_text(COPIES)
    ui.keys("Return")
    app.find("push button", "Folder ~/Copies", timeout=15)
    app.find("check box", "Include subfolders")
    app.find("text", "Smallest size in KB")
    ui.press(app.find("push button", "Search"))
    trash = app.find("push button", "Move 3 Extra Copies to Trash", timeout=30)
    app.find("label", contains="2 sets · the selected copy is kept")
    expect_files(COPIES, FIXTURE, "nothing moved by the search")

    stops = tab_walk(app)
    if [n for r, n in stops if r == "radio button"] != [
            "Keep Report.pdf in Old", "Keep Report copy.pdf in Copies", "Keep Report.pdf in Copies",
            "Keep photo (2).jpg in Copies", "Keep photo.jpg in Copies"]:
        ui.fail(f"Tab goes through the copies as {stops}")

    # Keep "Report copy.pdf" (pressed by a screen reader) and "photo (2).jpg" (Space on it)
    # instead of the suggested copies.
    keep = app.find("radio button", "Keep Report copy.pdf in Copies")
    ui.press(keep)
    ui.wait(lambda: ui.checked(keep), 5, "the chosen copy to be marked")
    ui.focus(app.find("radio button", "Keep photo (2).jpg in Copies"))
    wait_focus(app, "Keep photo (2).jpg in Copies", "the focus on photo (2).jpg")
    ui.keys("space")
    wanted = ["Keep Report copy.pdf in Copies", "Keep photo (2).jpg in Copies"]
    ui.wait(lambda: sorted(ui.name(n) for n in ui.find_all(app.node, "radio button") if ui.checked(n))
            == sorted(wanted), 5, f"the copies marked to keep to be {wanted}")
    ui.shot("installed-duplicates-sets.png")

    # The question, opened by Return on the focused button: Cancel has the focus, Escape
    # closes it and gives the focus back; pressed open, Return on Cancel closes it.
    ui.focus(trash)
    wait_focus(app, "Move 3 Extra Copies to Trash", "the focus on the Trash button")
    ui.keys("Return")
    question = "Move 3 duplicate files to the Trash?"
    app.find("dialog", question)
    wait_focus(app, "Cancel", "Cancel to have the focus")
    ui.shot("installed-duplicates-confirmation.png")
    ui.keys("Escape")
    app.gone("dialog", question)
    wait_focus(app, "Move 3 Extra Copies to Trash", "the focus back on the button")
    ui.press(trash)
    app.find("dialog", question)
    wait_focus(app, "Cancel", "Cancel to have the focus")
    ui.keys("Return")
    app.gone("dialog", question)
    expect_files(COPIES, FIXTURE, "nothing moved by a cancelled question")

    # Tab to "Move to Trash" and press it with Return.
    ui.press(trash)
    app.find("dialog", question)
    wait_focus(app, "Cancel", "Cancel to have the focus")
    ui.keys("Tab")
    wait_focus(app, "Move to Trash", "Tab to reach Move to Trash")
    ui.keys("Tab")
    wait_focus(app, "Cancel", "Tab to stay in the question")
    ui.keys("Tab")
    wait_focus(app, "Move to Trash", "Tab to reach Move to Trash again")
    ui.keys("Return")
    finish_run(app)
    kept = {"Report copy.pdf", "photo (2).jpg", "unique.txt"}
    expect_files(COPIES, kept, "only the kept copies left")
    trashed = files_under(TRASHED)
    if len(trashed) != 3:
        ui.fail(f"the Trash holds {sorted(trashed)}, not the three extra copies")
    app.find("label", "Choose a folder to search")

    # Undo the removal from History.
    choose_in_sidebar(app, "History & Undo")
    row = app.find("list item", contains="Duplicates in Copies")
    ui.press(row)
    app.find("label", contains="Duplicates")
    ui.press(app.find("push button", "Undo This Tidy"))
    finish_run(app)
    expect_files(COPIES, FIXTURE, "every copy back where it was")
    app.quit()


ui.main(scenario)
