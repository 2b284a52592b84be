"""The settings window of the installed program, as a keyboard and screen-reader user meets
it: Escape skips the welcome guide, Ctrl+, opens Settings, every tab and control there has a
name and a working press, Tab moves only among shown controls, Open at Login writes and
removes the desktop's autostart entry, and Ctrl+Q quits."""
import glob
import os
import subprocess
import time

import pyatspi

import atspi as ui

CONTROLS = ("push button", "check box", "page tab", "combo box", "toggle button", "text")


def focused(root):
    """The innermost focused node (a page holding the focus says so too)."""
    nodes = [n for n in ui.walk(root) if n.getState().contains(pyatspi.STATE_FOCUSED)]
    return nodes[-1] if nodes else None


def check_names(window, where):
    for node in ui.walk(window):
        if ui.role(node) in CONTROLS and not ui.name(node).strip() and ui.role(node) != "text":
            ui.dump(window)
            ui.fail(f"a nameless {ui.role(node)} in {where}")
        if "&" in ui.name(node).replace("& ", "").replace("&&", ""):
            ui.fail(f"“{ui.name(node)}” in {where} shows its “&”")


def autostart_entries():
    config = os.environ.get("XDG_CONFIG_HOME", os.path.join(ui.HOME, ".config"))
    return glob.glob(os.path.join(config, "autostart", "*.desktop"))


def login_entry_on():
    for path in autostart_entries():
        with open(path) as f:
            text = f.read()
        if "Hidden=true" not in text and "X-GNOME-Autostart-enabled=false" not in text:
            return True
    return False


def activate(title):
    # The window manager may still be starting on a loaded machine: try until it answers.
    end = time.monotonic() + 15
    while True:
        done = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title,
                               "windowactivate", "--sync"], capture_output=True, timeout=10)
        if (done.returncode == 0 and b"error" not in done.stderr) or time.monotonic() > end:
            break
        time.sleep(0.5)
    time.sleep(0.5)


def scenario():
    app = ui.App.start(appearance="dark")
    ui.wait(lambda: ui.find_all(app.node, "label", "Welcome to Sorvane File"), 20, "the welcome guide")
    activate("^Sorvane File$")
    ui.keys("Escape")
    app.gone("label", "Welcome to Sorvane File")

    ui.keys("ctrl+comma")
    settings = app.window("Settings")
    tabs = app.find("page tab list", "Settings", within=settings)
    for tab in ("Ignore List", "Learned", "General"):
        ui.press(app.find("page tab", tab, within=tabs))
        # The page is named by the tab it shows.
        ui.wait(lambda: any(ui.role(n) == "page tab" and ui.name(n) == tab and n != tabs
                            and ui.role(n.parent) != "page tab list"
                            for n in ui.walk(settings)), 5, f"the {tab} page")
        check_names(settings, f"the {tab} tab")
    ui.shot("installed-settings-general-dark.png")

    # Tab reaches only shown, named controls of the window.
    activate("^Settings")
    seen = []
    for _ in range(14):
        ui.keys("Tab")
        node = ui.wait(lambda: focused(settings), 10, "a focused control in Settings")
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            ui.fail(f"Tab reached the hidden {ui.role(node)} “{ui.name(node)}”")
        seen.append(ui.name(node))
    for wanted in ("Open Sorvane File when I log in", "Check Now"):
        if not any(wanted in s for s in seen):
            ui.fail(f"Tab never reached “{wanted}” (it reached {seen})")

    # Open at Login, by its accessible press: the autostart entry follows it.
    login = app.find("check box", "Open Sorvane File when I log in", within=settings)
    if login_entry_on():
        ui.fail("a fresh home starts with an autostart entry")
    ui.press(login)
    ui.wait(login_entry_on, 15, "the autostart entry to be written")
    ui.press(login)
    ui.wait(lambda: not login_entry_on(), 15, "the autostart entry to be turned off")

    # Closed by Ctrl+W, opened again from the File menu's entry.
    ui.keys("ctrl+w")
    ui.wait(lambda: not any(ui.name(w) == "Settings" and ui._showing(w) for w in ui._children(app.node)),
            15, "Settings to close")
    activate("^Sorvane File$")
    ui.keys("alt+f")
    ui.press(app.find("menu item", "Settings…"))
    app.window("Settings")

    # Ctrl+Q from the main window quits.
    activate("^Settings")
    ui.keys("alt+F4")
    activate("^Sorvane File$")
    ui.keys("ctrl+q")
    try:
        app.process.wait(15)
    except Exception:
        ui.fail("Ctrl+Q did not quit")
    if app.process.returncode != 0:
        ui.fail(f"the program ended with status {app.process.returncode} after Ctrl+Q")
    app.check_log()


ui.main(scenario)
