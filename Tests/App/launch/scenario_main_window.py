"""The main window as a user drives it, by the accessibility tree as a screen reader does
and by the keyboard: Downloads added from the welcome view, its preview with one item
left out, the Trash question, the tidy and its undo, the disk checked after each step; a
folder sent by a link saved as a folder setup; after a new start in the dark, the setup
opened from a link, tidied and put back. Tab, Return and Escape are tried on each window
and sheet on the way, and screenshots of each go to the screenshot folder."""
import os
import subprocess
import time

import atspi as ui

DOWNLOADS = ["Invoice.pdf", "Notes.txt", "Photo.jpg", "Song.mp3", "setup.deb"]
INBOX = "Scenario Inbox"
INBOX_FILES = ["Invoice.pdf", "Photo.jpg", "Song.mp3"]
# Roles a user acts on; each must carry a clean name and be reached by Tab where shown.
CONTROLS = {"push button", "check box", "list item", "toggle button", "radio button", "text",
            "menu item", "combo box"}


def make_folder(folder, names, days_ago=40):
    """Files in `folder` that the app takes as added `days_ago` days ago (its own record of
    when an item came into a folder), so that a preview does not leave them as new."""
    os.makedirs(folder, exist_ok=True)
    where = os.stat(folder)
    added = int(time.time()) - days_ago * 86400
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "w") as out:
            out.write(name)
        os.setxattr(path, "user.sorvane.added", f"{added} 0 {where.st_dev}:{where.st_ino}".encode())


def top_files(folder):
    return sorted(f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))


def all_files(folder):
    """Every file below `folder`, as paths relative to it."""
    out = []
    for here, _, files in os.walk(folder):
        out += [os.path.relpath(os.path.join(here, f), folder) for f in files]
    return sorted(out)


def trashed():
    files = os.path.join(ui.HOME, ".local", "share", "Trash", "files")
    data = os.environ.get("XDG_DATA_HOME")
    if data:
        files = os.path.join(data, "Trash", "files")
    return sorted(os.listdir(files)) if os.path.isdir(files) else []


def send_link(link):
    # A second start hands the link to the running program and ends.
    done = subprocess.run([ui.APP, link], timeout=30)
    if done.returncode != 0:
        ui.fail(f"handing over {link} ended with {done.returncode}")


def check_names(app, within=None):
    """Every shown control has a name, without a stray mnemonic mark or outer spaces."""
    for node in ui.find_all(within or app.node):
        r, n = ui.role(node), ui.name(node)
        if r not in CONTROLS:
            continue
        if not n.strip():
            ui.fail(f"a shown {r} has no name")
        if n != n.strip() or "&&" in n or n.startswith("&"):
            ui.fail(f"the {r} “{n}” has an unclean name")


def check_tab_reaches(app, wanted, within=None):
    """Tab goes round the shown controls, none hidden, and reaches each of `wanted`."""
    reached = ui.tab_walk(app.node)
    names = [n for _, n, _ in reached]
    for w in wanted:
        if not any(w in n for n in names):
            ui.fail(f"Tab never reached “{w}”; it went {names}")
    if within is not None:
        inside = {ui.name(n) for n in ui.find_all(within)}
        outside = [n for n in names if n not in inside]
        if outside:
            ui.fail(f"Tab left the sheet for {outside}")
    return reached


def tab_to(app, name, role=None, limit=150):
    """Tabs until the focus is on the control of that name (and role)."""
    for _ in range(limit):
        node = ui.focused(app.node)
        if node is not None and ui.name(node) == name and role in (None, ui.role(node)):
            return node
        ui.keys("Tab")
    ui.fail(f"Tab never reached “{name}”")


def label_with(app, text, timeout=20):
    return app.find("label", contains=text, timeout=timeout)


def preview_title(app):
    return label_with(app, "Preview: ")


def first_run(downloads, inbox):
    app = ui.App.start()

    # The welcome guide, skipped; nothing of it stays for a screen reader or the keyboard.
    app.press(name="Skip", timeout=20)
    app.gone("push button", "Skip")
    app.gone("label", "Welcome to Sorvane File")
    app.find("label", "Make a folder tidy itself")
    check_names(app)
    ui.shot("installed-main-welcome-light.png")
    check_tab_reaches(app, ["History & Undo", "Duplicates", "Help", "Add Folder…",
                            "Add Downloads", "Add Desktop", "Choose a Folder…", "Try the demo first"])

    app.press(name="Add Downloads")
    title = preview_title(app)
    if "Downloads" not in ui.name(title):
        ui.fail(f"the preview is titled {ui.name(title)!r}")
    app.find("list item", contains="Downloads")
    if "Downloads" not in ui.cli("list").stdout:
        ui.fail(f"the command-line tool lists no Downloads setup: {ui.cli('list').stdout!r}")
    label_with(app, "5 of 5 items will be tidied · 1 to the Trash")
    app.find("push button", "Tidy 5 (1 to Trash)")
    check_names(app)

    # One item left out: its row, the group count, the summary and the button follow.
    photo = app.find("check box", contains="Tidy ⁨Photo.jpg")
    ui.press(photo)
    ui.wait(lambda: not ui.checked(app.find("check box", contains="Tidy ⁨Photo.jpg")), 5,
            "Photo.jpg left out")
    label_with(app, "4 of 5 items will be tidied · 1 to the Trash")
    app.find("push button", "Tidy 4 (1 to Trash)")
    if ui.checked(app.find("check box", contains="Tidy everything in ⁨Images")):
        ui.fail("the group switch stayed on with its only item left out")

    # A group hidden and shown again by its collapse button.
    app.press(name="Hide ⁨PDFs⁩")
    app.find("push button", "Show ⁨PDFs⁩")
    app.gone("check box", contains="Tidy ⁨Invoice.pdf")
    app.press(name="Show ⁨PDFs⁩")
    app.find("check box", contains="Tidy ⁨Invoice.pdf")
    ui.shot("installed-main-preview-light.png")
    if top_files(downloads) != sorted(DOWNLOADS):
        ui.fail(f"the preview changed the disk: {top_files(downloads)}")

    # Tab stays inside the sheet and reaches its switches and buttons.
    check_tab_reaches(app, ["Hide ⁨PDFs⁩", "Tidy ⁨Invoice.pdf", "Tidy everything in ⁨Images",
                            "Cancel", "Tidy 4 (1 to Trash)"])
    if ui.find_all(app.node, "push button", "Save as a Folder Setup"):
        ui.fail("a saved setup's preview offers “Save as a Folder Setup”")

    # The Trash question: Cancel has the focus, so Return gives it up; Escape too.
    tab_to(app, "Tidy 4 (1 to Trash)")
    ui.keys("Return")
    app.find("label", "Move 1 item to the Trash?")
    ui.shot("installed-main-trash-question-light.png")
    if ui.name(ui.focused(app.node)) != "Cancel":
        ui.fail(f"the Trash question has the focus on “{ui.name(ui.focused(app.node))}”")
    ui.keys("Return")
    app.gone("label", "Move 1 item to the Trash?")
    preview_title(app)
    tab_to(app, "Tidy 4 (1 to Trash)")
    ui.keys("Return")
    app.find("label", "Move 1 item to the Trash?")
    ui.keys("Escape")
    app.gone("label", "Move 1 item to the Trash?")
    if top_files(downloads) != sorted(DOWNLOADS):
        ui.fail(f"giving up the Trash question changed the disk: {top_files(downloads)}")

    # Approved: the sheet goes, the run sheet follows the tidy to its end.
    app.press(name="Tidy 4 (1 to Trash)")
    app.find("push button", "Tidy and Move to Trash")
    app.press(name="Tidy and Move to Trash")
    app.find(contains="All tidy", timeout=30)
    app.gone("label", contains="Preview: ")
    if top_files(downloads) != ["Photo.jpg"]:
        ui.fail(f"after the tidy the folder holds {top_files(downloads)} at its top")
    moved = all_files(downloads)
    for name in ["Invoice.pdf", "Notes.txt", "Song.mp3"]:
        if not any(os.path.basename(p) == name and os.sep in p for p in moved):
            ui.fail(f"{name} went nowhere in the folder: {moved}")
    if "setup.deb" not in trashed():
        ui.fail(f"setup.deb is not in the Trash: {trashed()} (the folder holds {moved})")
    label_with(app, "Sorted 3 items, moved 1 to the Trash in Downloads.")
    label_with(app, "Moved to the Trash")
    check_names(app)
    ui.shot("installed-main-run-all-tidy-light.png")
    check_tab_reaches(app, ["Undo Tidy", "Show in File Manager", "Done"])

    # Undo Tidy puts every file back, the trashed one too, and the folders made go.
    app.press(name="Undo Tidy")
    app.find(contains="Undo complete", timeout=30)
    if all_files(downloads) != sorted(DOWNLOADS):
        ui.fail(f"after the undo the folder holds {all_files(downloads)}")
    if "setup.deb" in trashed():
        ui.fail("the undo left setup.deb in the Trash")
    ui.shot("installed-main-run-undone-light.png")
    check_tab_reaches(app, ["Done"])
    for gone in ["Undo Tidy", "Retry Undo", "Put Back With New Names", "Show in File Manager"]:
        if ui.find_all(app.node, "push button", gone):
            ui.fail(f"the undo's outcome shows “{gone}”")
    ui.keys("Escape")
    app.gone(contains="Undo complete")
    check_names(app)

    # Return on a tool row chooses it; the detail follows.
    tab_to(app, "Help", "list item")
    ui.keys("Return")
    label_with(app, "Getting started")
    tab_to(app, "History & Undo", "list item")
    ui.keys("Return")
    app.find("label", "History & Undo", timeout=10)
    ui.shot("installed-main-history-light.png")

    # "Add Downloads" on the welcome view: the setup is made, chosen, and previewed.
    app.find("list item", "Help")
    app.press("list item", "Help")
    ui.wait(lambda: "selected" in ui.states(app.find("list item", "Help")), 5, "Help chosen")
    app.press("list item", "Duplicates")
    app.press("list item", "History & Undo")
    # "Add Folder…" opens the folder chooser, and the press returns at once (a screen
    # reader is not kept waiting while the chooser is up); Escape gives it up.
    before = ui.cli("list").stdout
    app.press(name="Add Folder…")
    chooser = app.window("Choose a folder to tidy", timeout=20)
    ui.shot("installed-main-folder-chooser-light.png")
    ui.keys("Escape")
    ui.wait(lambda: "showing" not in ui.states(chooser) or not ui.name(chooser), 10,
            "the folder chooser to close")
    if ui.cli("list").stdout != before:
        ui.fail("a cancelled folder chooser changed the setups")
    ui.shot("installed-main-after-chooser-light.png")
    # A folder sent by a link has no setup yet: saved as one from its preview.
    send_link("sorvanefiles://tidy?path=" + inbox)
    title = preview_title(app)
    if INBOX not in ui.name(title):
        ui.fail(f"the linked folder's preview is titled {ui.name(title)!r}")
    app.find("push button", f"Tidy {len(INBOX_FILES)} Items")
    ui.keys("Return")     # asked for from outside: Return does not tidy
    time.sleep(1.0)
    preview_title(app)
    if top_files(inbox) != sorted(INBOX_FILES):
        ui.fail("Return tidied a preview a link asked for")
    app.press(name="Save as a Folder Setup")
    app.gone("push button", "Save as a Folder Setup")
    app.find("list item", contains=INBOX)
    if INBOX not in ui.cli("list").stdout:
        ui.fail("the saved setup is not listed by the command-line tool")
    check_tab_reaches(app, ["Cancel", f"Tidy {len(INBOX_FILES)} Items"])
    ui.keys("Escape")
    app.gone("label", contains="Preview: ")
    app.gone("push button", f"Tidy {len(INBOX_FILES)} Items")
    if top_files(inbox) != sorted(INBOX_FILES):
        ui.fail("cancelling the preview changed the disk")
    check_names(app)
    app.quit()


def second_run(inbox):
    app = ui.App.start(appearance="dark")
    app.find("list item", contains=INBOX, timeout=20)
    app.find("list item", contains="Downloads")
    ui.shot("installed-main-sidebar-dark.png")
    send_link("sorvanefiles://preview?profile=" + INBOX.replace(" ", "%20"))
    title = preview_title(app)
    if INBOX not in ui.name(title):
        ui.fail(f"the preview is titled {ui.name(title)!r}")
    tidy = app.find("push button", f"Tidy {len(INBOX_FILES)} Items", timeout=20)
    ui.shot("installed-main-preview-dark.png")
    ui.press(tidy)
    app.find(contains="All tidy", timeout=30)
    if top_files(inbox):
        ui.fail(f"the tidy left {top_files(inbox)} at the folder's top")
    ui.shot("installed-main-run-all-tidy-dark.png")
    app.press(name="Undo Tidy")
    app.find(contains="Undo complete", timeout=30)
    if all_files(inbox) != sorted(INBOX_FILES):
        ui.fail(f"after the undo the folder holds {all_files(inbox)}")
    ui.shot("installed-main-run-undone-dark.png")
    app.press(name="Done")
    app.gone(contains="Undo complete")
    menus_states_and_the_alert(app, inbox)
    app.quit()


def menus_states_and_the_alert(app, inbox):
    shown_name = "\u2068" + INBOX + "\u2069"

    # A setup's menu by the menu key: its entries named; Escape gives the focus back.
    tab_to(app, shown_name, "list item")
    ui.keys("Menu")
    for entry in ["Preview", "Show in File Manager", "Remove Folder Setup"]:
        app.find("menu item", entry)
    ui.shot("installed-main-row-menu-dark.png")
    ui.keys("Escape")
    app.gone("menu item", "Preview")
    ui.wait(lambda: ui.name(ui.focused(app.node) or app.node) == shown_name, 5,
            "the focus back on the row")

    # "Preview" from the menu. The items just put back count as new, so nothing would
    # move: "Already tidy" with Close alone, which Escape also does.
    ui.keys("Menu")
    app.press("menu item", "Preview")
    preview_title(app)
    label_with(app, "Already tidy")
    app.find("push button", "Close")
    if [n for n in ui.find_all(app.node, "push button") if ui.name(n).startswith("Tidy ")]:
        ui.fail("an already tidy folder offers a Tidy button")
    ui.shot("installed-main-already-tidy-dark.png")
    ui.keys("Escape")
    app.gone("label", contains="Preview: ")

    # A system folder sent by a link: the app's alert, closed by Return on its OK.
    send_link("sorvanefiles://tidy?path=/usr")
    alert = app.find("dialog", "Sorvane File", timeout=20)
    label_with(app, "system folder")
    check_names(app, alert)
    ui.shot("installed-main-alert-dark.png")
    ui.keys("Return")
    app.gone("dialog", "Sorvane File")
    app.gone("push button", "OK")

    # "Remove Folder Setup" from the menu: the setup goes at once, the files stay.
    tab_to(app, shown_name, "list item")
    ui.keys("Menu")
    app.press("menu item", "Remove Folder Setup")
    app.gone("list item", shown_name)
    if INBOX in ui.cli("list").stdout:
        ui.fail("the removed setup is still listed by the command-line tool")
    if all_files(inbox) != sorted(INBOX_FILES):
        ui.fail(f"removing the setup touched its folder: {all_files(inbox)}")


def scenario():
    downloads = os.path.join(ui.HOME, "Downloads")
    inbox = os.path.join(ui.HOME, INBOX)
    make_folder(downloads, DOWNLOADS)
    make_folder(inbox, INBOX_FILES)
    first_run(downloads, inbox)
    second_run(inbox)


ui.main(scenario)
