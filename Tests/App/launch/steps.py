"""Steps the History and duplicates scenarios share: choosing a sidebar row, leaving the run
sheet, reading the disk, and a walk of the window by Tab."""
import os
import subprocess
import time

import atspi as ui
import pyatspi

# The controls a Tab walk must reach when they show (a list is one stop, checked apart).
FOCUSABLE = ("push button", "check box", "radio button", "text")


def files_under(folder):
    """Every file below `folder`, as paths relative to it."""
    found = set()
    for top, _, names in os.walk(folder):
        for n in names:
            found.add(os.path.relpath(os.path.join(top, n), folder))
    return found


def expect_files(folder, wanted, what):
    ui.wait(lambda: files_under(folder) == set(wanted), 30,
            f"{what}: {sorted(wanted)} (now {sorted(files_under(folder))})")


def click(node):
    """A click in the middle of the node, as a user with a mouse does."""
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


def focused_name(app):
    node = focused(app)
    return ui.name(node) if node else ""


def wait_focus(app, name, what):
    ui.wait(lambda: focused_name(app) == name, 5, what)


def finish_run(app):
    """Waits for the run sheet's outcome and leaves it with Return on its focused button."""
    app.find("push button", "Done", timeout=30)
    ui.keys("Return")
    app.gone("push button", "Done", timeout=10)


def tab_walk(app, skip=(), limit=60):
    """Presses Tab until the focus comes round again. Fails when a stop is hidden or has no
    name, or when a shown control (other than those named in `skip`) is never reached.
    Gives the stops in order as (role, name)."""
    stops = []
    for _ in range(limit):
        ui.keys("Tab")
        time.sleep(0.1)
        node = focused(app)
        if node is None:
            ui.fail(f"Tab left the window's controls after {stops}")
        stop = (ui.role(node), ui.name(node))
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            ui.fail(f"Tab reached the hidden {stop}")
        if not stop[1].strip():
            ui.fail(f"Tab reached a {stop[0]} without a name")
        if stops and stop == stops[0]:
            break
        stops.append(stop)
    shown = {(ui.role(n), ui.name(n)) for n in ui.walk(app.node) if ui.role(n) in FOCUSABLE}
    missed = sorted(s for s in shown - set(stops) if s[1] not in skip)
    if missed:
        ui.fail(f"Tab never reached {missed}; it went {stops}")
    return stops
