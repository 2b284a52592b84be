"""History in the installed program, as a user meets it: two folders tidied by the installed
command-line tool on the same data folder, then in the window History is chosen in the
sidebar, a moved file is found by part of its name (a "%" and a "_" match only themselves),
put back with its own Put Back, a run is forgotten (the Edit menu's and the tray's Undo stop
naming it, no file moves), and the rest of a run is undone from its detail. Controls are
pressed through the accessibility tree and by keyboard; the disk is checked after each step."""
import os
import time

import atspi as ui
import tray_host
from steps import choose_in_sidebar, expect_files, files_under, finish_run, tab_walk, wait_focus

# Files older than the built-in rules' "new items stay" day: their folder's record of when
# they arrived says 2023.
ARRIVED = 1700000000
DOWNLOADS = os.path.join(ui.HOME, "Downloads")
DESKTOP = os.path.join(ui.HOME, "Desktop")


def arrived_long_ago(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    folder = os.stat(os.path.dirname(path))
    os.setxattr(path, "user.sorvane.added", f"{ARRIVED} 0 {folder.st_dev}:{folder.st_ino}".encode())
    os.utime(path, (ARRIVED, ARRIVED))


def where_moved(folder, name):
    """The one place below `folder` that holds `name`, relative to the folder."""
    hits = [p for p in files_under(folder) if os.path.basename(p) == name]
    if len(hits) != 1:
        ui.fail(f"{name} is in {len(hits)} places under {folder}: {hits}")
    return hits[0]


def search(app, text):
    """Types into History's search field from the keyboard, as a user does."""
    field = app.find("text", "Where did my file go? Type part of its name")
    ui.focus(field)
    ui.keys("ctrl+a", "BackSpace")
    ui.type_text(text)
    ui.wait(lambda: ui.text(field) == text, 5, f"the search field to read {text!r}")
    return field


def hits(app):
    """The names of the items the search found (a hit's name is its item's name, a comma,
    and where it is now)."""
    time.sleep(0.5)
    found = ui.find_all(app.node, "list", "Search results")
    if not found:
        return []
    return sorted(ui.name(n).split(",")[0] for n in ui.find_all(found[0], "list item"))


def undo_title(app):
    """The Edit menu's first entry, read with the menu opened by keyboard and closed by
    Escape."""
    ui.keys("alt+e")
    entry = app.find("menu item", contains="Undo", timeout=5)
    title = ui.name(entry)
    ui.keys("Escape")
    app.gone("menu item", contains="Undo", timeout=5)
    return title


def scenario():
    for name in ("Report 50%.pdf", "Report 50 final.pdf", "a_b.txt", "axb.txt", "photo.jpg"):
        arrived_long_ago(os.path.join(DOWNLOADS, name), name.encode())
    for name in ("draft.txt", "diagram.png"):
        arrived_long_ago(os.path.join(DESKTOP, name), name.encode())
    ui.cli("tidy", DOWNLOADS, "--yes")
    ui.cli("tidy", DESKTOP, "--yes")
    moved = {n: where_moved(DOWNLOADS, n) for n in ("a_b.txt", "axb.txt", "Report 50%.pdf",
                                                    "Report 50 final.pdf", "photo.jpg")}
    if any(os.path.dirname(p) == "" for p in moved.values()):
        ui.fail(f"the command-line tidy left files in Downloads: {moved}")
    desktop_after = files_under(DESKTOP)

    host, tray = tray_host.start(ui.WORLD)
    app = ui.App.start()
    ui.press(app.find("push button", "Skip", timeout=20))
    app.gone("push button", "Skip")

    choose_in_sidebar(app, "History & Undo")
    app.find("label", "History & Undo")
    runs = app.find("list", "Tidies")
    ui.wait(lambda: len(ui.find_all(runs, "list item")) == 2, 10, "both tidies in the list")
    listed = [ui.name(n) for n in ui.find_all(runs, "list item")]
    if not (listed[0].startswith("Desktop, Done") and listed[1].startswith("Downloads, Done")):
        ui.fail(f"the run list, newest first, reads {listed}")
    app.find("label", "Kept for 90 days")
    stops = tab_walk(app)
    if not any(r == "list item" and n.startswith("Desktop, Done") for r, n in stops):
        ui.fail(f"Tab never reached the run list: {stops}")
    if "Desktop" not in undo_title(app):
        ui.fail("the Edit menu's Undo does not name the latest tidy")
    ui.wait(lambda: any("Undo" in t and "Desktop" in t for t in tray_host.tray_labels(tray)), 10,
            "the tray's Undo to name the latest tidy")
    ui.shot("installed-history-runs.png")

    # A "%" and a "_" are themselves, not wildcards.
    search(app, "50%")
    ui.wait(lambda: hits(app) == ["Report 50%.pdf"], 10, "one hit for “50%”")
    search(app, "a_b")
    ui.wait(lambda: hits(app) == ["a_b.txt"], 10, "one hit for “a_b”")
    hit = app.find("list item", contains="a_b.txt, Now in ~/Downloads/")
    if os.path.dirname(moved["a_b.txt"]) not in ui.name(hit):
        ui.fail(f"the hit says {ui.name(hit)!r}, the file is in {moved['a_b.txt']}")
    search(app, "zz_nothing%")
    app.find("label", contains="No moves of a file called “zz_nothing%”")
    ui.shot("installed-history-no-moves.png")
    search(app, "a_b")
    app.find("push button", "Open Tidy")
    stops = tab_walk(app)
    if ("push button", "Forget Old History") in stops:
        ui.fail("Tab reached Forget Old History, hidden behind the search results")

    # Put Back one item from its search hit.
    search(app, "a_b")
    ui.press(app.find("push button", "Put Back a_b.txt", timeout=10))
    finish_run(app)
    expect_files(DOWNLOADS, {"a_b.txt"} | {p for n, p in moved.items() if n != "a_b.txt"},
                 "a_b.txt back in Downloads, the rest where the tidy put them")
    # An undone hit offers no Put Back, and now it is where it was.
    search(app, "a_b")
    app.find("list item", contains="a_b.txt, Now in ~/Downloads")
    app.gone("push button", "Put Back a_b.txt")

    # Forget the Desktop tidy from its detail, chosen by keyboard (Tab into the list, the
    # arrows, Return): its files stay, Undo stops naming it.
    search(app, "")
    runs = app.find("list", "Tidies")
    ui.keys("Tab")
    wait_focus(app, ui.name(app.find("list item", contains="Desktop, Done")), "Tab to reach the newest run")
    ui.keys("Down")
    wait_focus(app, ui.name(app.find("list item", contains="Downloads, Partly undone")), "Down to move on")
    ui.keys("Up", "Return")
    forget = app.find("push button", "Forget")
    app.find("push button", "Undo This Tidy")
    app.find("label", contains="Sorted 2 items in Desktop")
    tab_walk(app)
    ui.press(forget)
    ui.wait(lambda: len(ui.find_all(runs, "list item")) == 1, 10, "the forgotten tidy to leave the list")
    app.find("label", "Every tidy can be undone")
    if files_under(DESKTOP) != desktop_after:
        ui.fail("forgetting a tidy moved files")
    title = undo_title(app)
    if "Desktop" in title or "Downloads" not in title:
        ui.fail(f"after forgetting Desktop's tidy the Edit menu reads {title!r}")
    ui.wait(lambda: [t for t in tray_host.tray_labels(tray) if "Desktop" in t or "Downloads" in t]
            == [title], 10, f"the tray's Undo to read {title!r} like the Edit menu")

    # The forget menu by keyboard: Return opens it, Escape closes it, Down and Return pick
    # an entry; nothing is that old, the alert says so and Return closes it.
    ui.focus(app.find("push button", "Forget Old History"))
    ui.keys("Return")
    app.find("menu item", "Older Than 30 Days")
    app.find("menu item", "Older Than 365 Days")
    ui.keys("Escape")
    app.gone("menu item", "Older Than 7 Days")
    wait_focus(app, "Forget Old History", "the focus back on Forget Old History")
    ui.keys("Return")
    app.find("menu item", "Older Than 7 Days")
    ui.keys("Down")
    wait_focus(app, "Older Than 7 Days", "Down to reach the first period")
    ui.keys("Return")
    alert = app.find("dialog", "Sorvane File")
    app.find("label", contains="Nothing that old.", within=alert)
    ui.keys("Return")
    app.gone("label", contains="Nothing that old.")

    # Open the Downloads tidy from a hit and undo the rest of it from its detail.
    search(app, "photo")
    ui.press(app.find("push button", "Open Tidy", timeout=10))
    app.find("list", "Tidies")
    app.find("push button", "Put Back the Rest With New Names")
    ops = app.find("list", "What this tidy did")
    ui.wait(lambda: any("a_b.txt" in ui.name(n) and "Undone" in ui.name(n)
                        for n in ui.find_all(ops, "list item")), 10, "a_b.txt’s row to read Undone")
    ui.shot("installed-history-detail.png")
    ui.press(app.find("push button", "Undo This Tidy"))
    finish_run(app)
    expect_files(DOWNLOADS, {"Report 50%.pdf", "Report 50 final.pdf", "a_b.txt", "axb.txt", "photo.jpg"},
                 "every file back in Downloads")
    app.gone("push button", "Undo This Tidy")
    title = undo_title(app)
    if "Downloads" in title or "Desktop" in title:
        ui.fail(f"with nothing left to undo the Edit menu reads {title!r}")
    ui.wait(lambda: not [t for t in tray_host.tray_labels(tray) if "Desktop" in t or "Downloads" in t],
            10, "the tray to name no tidy")
    app.quit()
    host.kill()


ui.main(scenario)
