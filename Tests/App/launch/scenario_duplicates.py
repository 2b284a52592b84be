"""The duplicates screen in the installed program: a folder with copies is chosen through the
folder chooser, searched, a copy other than the suggested one is chosen to keep, the
question before the Trash is answered by keyboard (Escape and Cancel leave everything, the
Trash button sends the extra copies), and History undoes the removal. Controls are pressed
through the accessibility tree and by keyboard; the disk is checked after each step."""
import os
import subprocess

import atspi as ui
import pyatspi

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


def files_under(folder):
    found = set()
    for top, _, names in os.walk(folder):
        for n in names:
            found.add(os.path.relpath(os.path.join(top, n), folder))
    return found


def expect_files(wanted, what):
    ui.wait(lambda: files_under(COPIES) == set(wanted), 30,
            f"{what}: {sorted(wanted)} (now {sorted(files_under(COPIES))})")


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)


def choose_in_sidebar(app, title):
    """Chooses a sidebar row by its press action, or by a click where it has none."""
    row = app.find("list item", title)
    actions = row.queryAction()
    if any(actions.getName(i) == "Press" for i in range(actions.nActions)):
        ui.press(row)
    else:
        click(row)


def focused(app):
    """The innermost focused node (a dialog holding the focus reads as focused too)."""
    nodes = [n for n in ui.walk(app.node) if n.getState().contains(pyatspi.STATE_FOCUSED)]
    return nodes[-1] if nodes else None


def finish_run(app):
    app.find("push button", "Done", timeout=30)
    ui.keys("Return")
    app.gone("push button", "Done", timeout=10)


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
    expect_files(FIXTURE, "nothing moved by the search")

    # Keep "Report copy.pdf" instead of the suggested copy.
    keep = app.find("radio button", "Keep Report copy.pdf in Copies")
    ui.press(keep)
    ui.wait(lambda: ui.checked(keep), 5, "the chosen copy to be marked")
    checked = [ui.name(n) for n in ui.find_all(app.node, "radio button") if ui.checked(n)]
    if sorted(checked) != ["Keep Report copy.pdf in Copies", "Keep photo.jpg in Copies"]:
        ui.fail(f"the copies marked to keep are {checked}")
    ui.shot("installed-duplicates-sets.png")

    # The question: Cancel has the focus, Escape closes it, Return on Cancel closes it.
    ui.press(trash)
    question = "Move 3 duplicate files to the Trash?"
    app.find("dialog", question)
    ui.wait(lambda: ui.name(focused(app) or app.node) == "Cancel", 5, "Cancel to have the focus")
    ui.shot("installed-duplicates-confirmation.png")
    ui.keys("Escape")
    app.gone("dialog", question)
    ui.press(trash)
    app.find("dialog", question)
    ui.wait(lambda: ui.name(focused(app) or app.node) == "Cancel", 5, "Cancel to have the focus")
    ui.keys("Return")
    app.gone("dialog", question)
    expect_files(FIXTURE, "nothing moved by a cancelled question")

    # Tab to "Move to Trash" and press it with Return.
    ui.press(trash)
    app.find("dialog", question)
    ui.wait(lambda: ui.name(focused(app) or app.node) == "Cancel", 5, "Cancel to have the focus")
    ui.keys("Tab")
    ui.wait(lambda: ui.name(focused(app) or app.node) == "Move to Trash", 5,
            "Tab to reach Move to Trash")
    ui.keys("Return")
    finish_run(app)
    kept = {"Report copy.pdf", "photo.jpg", "unique.txt"}
    expect_files(kept, "only the kept copies left")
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
    expect_files(FIXTURE, "every copy back where it was")
    app.quit()


ui.main(scenario)
