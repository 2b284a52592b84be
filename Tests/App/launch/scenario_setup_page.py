"""A user builds a folder setup from nothing in the installed program, through the
accessibility interface and the keyboard: adds a folder, names it, points "Into" at a
system folder (refused) and then at a folder of their own, switches a rule off and on, adds
a ready-made set, sets watching, a weekly schedule and Open at Login, changes options, and
removes the setup. After each step the data folder is read back (by the installed
command-line tool where it shows the value, else read-only from the journal)."""
import os

import atspi as ui


def stored():
    setups = ui.stored_setups()
    if len(setups) != 1:
        ui.fail(f"expected one stored setup, found {len(setups)}")
    return setups[0]


def stored_is(what, check, timeout=20.0):
    """Waits until the stored setup passes `check`; the save is immediate but crosses a
    process."""
    last = {}

    def ok():
        last["value"] = stored()
        return check(last["value"])
    try:
        ui.wait(ok, timeout, what)
    except ui.Failure:
        shown = {k: v for k, v in (last.get("value") or {}).items() if k != "rules"}
        ui.fail(f"the stored setup never showed {what}: {shown}")
    return last["value"]


def rule_named(setup, rule_name):
    return next((r for r in setup["rules"] if r["name"] == rule_name), None)


def answer_alert(app, contains):
    """The app's one alert shows the text; OK closes it."""
    app.find("label", contains=contains, timeout=20)
    app.press(name="OK")
    app.gone("label", contains=contains)


def reach(app, role, name=None, contains=None):
    """A control that may lie below the fold, given the focus as a screen reader does: the
    page scrolls it into view."""
    node = app.find(role, name, contains, showing_only=False)
    ui.focus(node)
    ui.wait(lambda: ui._showing(node) and ui.name(ui.focused(app.node)) == ui.name(node), 15,
            f"{ui.describe(node)} to take the focus and show")
    return node


CONTROLS = {"push button", "check box", "combo box", "text", "spin button"}


def visible(node):
    try:
        return node.getState().contains(ui.pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def walk_the_page_by_tab(app):
    """Tab from the name field round the window: each control that gets the focus is shown
    (scrolled into view, never a hidden one) and has a clean name, and every control of the
    page is reached."""
    frame = app.window("Sorvane File")
    reach(app, "text", "Name")
    reached = ui.tab_walk(frame, limit=300)
    for r, n, _ in reached:
        if not n.strip() or ("&" in n and "& " not in n):
            ui.fail(f"Tab reached a control without a clean name: {r} “{n}”")
    got = {(r, n) for r, n, _ in reached}
    shown = {(ui.role(n), ui.name(n)) for n in ui.walk(frame, showing_only=False)
             if ui.role(n) in CONTROLS and visible(n) and ui.name(n) != "Name"}
    # Those on screen at the end, and the page's controls from top to bottom.
    required = {name for _, name in shown} | {
        "Tidy: Change…", "Tidy: Show in File Manager", "Into: Change…", "Preview & Tidy",
        "Add Rule", "More rule actions", "Also tidy", "Day", "Time, hour", "Time, minute",
        "Let automatic tidying use rules that move items to the Trash",
        "Most items without asking", "Sort into folders", "New items", "Skip hidden files",
        "When an item with the same name is already there", "Date used for date folders",
        "All History", "Remove This Folder Setup…"}
    missed = sorted(required - {name for _, name in got})
    if missed:
        ui.fail(f"Tab never reached {missed}")
    return got


def scenario():
    downloads = os.path.join(ui.HOME, "Downloads")
    sorted_into = os.path.join(ui.HOME, "Sorted")
    for folder in (downloads, sorted_into):
        os.makedirs(folder, exist_ok=True)
    for n in ("report.pdf", "holiday.png", "setup.deb", "notes.txt"):
        with open(os.path.join(downloads, n), "w") as f:
            f.write("x")

    app = ui.App.start()
    ui.skip_guide(app)
    ui.add_folder(app, downloads)
    listed = ui.cli("list").stdout
    if "Downloads\t~/Downloads" not in listed and f"Downloads\t{downloads}" not in listed:
        ui.fail(f"the new setup is not listed: {listed!r}")
    setup = stored()
    if setup["sourcePath"] != downloads or "destinationPath" in setup:
        ui.fail(f"the new setup has the wrong folders: {setup}")

    # The name, typed key by key: saved as typed, each keystroke where the cursor is.
    name_field = app.find("text", "Name")
    ui.focus(name_field)
    ui.keys("ctrl+a", "BackSpace")
    ui.type_text("Dl files")
    ui.keys(*["Left"] * 6)
    ui.type_text("own")
    stored_is("the name as typed, “Dlown files”", lambda s: s["name"] == "Dlown files")
    if "Dlown files\t" not in ui.cli("list").stdout:
        ui.fail("the command-line tool does not list the renamed setup")
    if ui.text(name_field) != "Dlown files":
        ui.fail(f"the name field shows {ui.text(name_field)!r}")

    # "Into": a system folder is refused and changes nothing; a folder of the user's is kept.
    app.press(name="Into: Change…")
    ui.choose_in_file_dialog(app, "Choose where tidied items go", "/etc")
    answer_alert(app, "This is a system folder.")
    if "destinationPath" in stored():
        ui.fail("a refused folder became the destination")
    app.press(name="Into: Change…")
    ui.choose_in_file_dialog(app, "Choose where tidied items go", sorted_into)
    stored_is("the chosen destination", lambda s: s.get("destinationPath") == sorted_into)
    app.find("label", contains="Into: ")
    app.press(name="Use same folder")
    stored_is("no destination", lambda s: "destinationPath" not in s and "destinationBookmark" not in s)
    app.gone("push button", "Use same folder")

    # A rule switched off and on again.
    images = app.find("check box", contains="Images")
    ui.press(images)
    stored_is("“Images” switched off", lambda s: rule_named(s, "Images")["enabled"] is False)
    ui.press(images)
    stored_is("“Images” switched on", lambda s: rule_named(s, "Images")["enabled"] is True)

    # Ready-made sets: the Desktop Archive goes on top silently; the Downloads Autopilot
    # is already there, which the alert says.
    app.press(name="Add Rule")
    app.press("menu item", "Desktop Archive (items older than a week → Documents)")
    stored_is("the Desktop Archive rule on top", lambda s: "Documents" in str(s["rules"][0]["actions"]))
    before = len(stored()["rules"])
    app.press(name="Add Rule")
    app.press("menu item", "Downloads Autopilot (old installers, unzipped archives, unused items)")
    answer_alert(app, "These rules are already in this folder’s list.")
    if len(stored()["rules"]) != before:
        ui.fail("the Downloads Autopilot added rules that were already there")

    # Automation: watching opens a preview; a weekly schedule shows its day, time and
    # next run; Open at Login writes the autostart entry.
    watch = reach(app, "check box", contains="Tidy new items")
    ui.press(watch)
    ui.close_preview(app)
    stored_is("watching on", lambda s: s["automation"]["watch"] is True)
    if "automatic: new items" not in ui.cli("list").stdout:
        ui.fail("the command-line tool does not show the setup watching")
    # The first schedule turns automation on again (a preview); then on to "Every week".
    reach(app, "combo box", "Also tidy")
    ui.keys("Down")
    ui.close_preview(app)
    stored_is("an hourly schedule", lambda s: s["automation"]["schedule"]["kind"] == "hourly")
    app.find("spin button", contains="Minute")
    reach(app, "combo box", "Also tidy")
    ui.keys("Down", "Down")
    stored_is("a weekly schedule", lambda s: s["automation"]["schedule"]["kind"] == "weekly"
              and "scheduleSince" in s["automation"])
    app.find("combo box", "Day")
    app.find("spin button", "Time, hour")
    app.find("label", contains="Next scheduled tidy: ")
    if "every week" not in ui.cli("list").stdout:
        ui.fail("the command-line tool does not show the weekly schedule")
    reach(app, "spin button", "Time, hour")
    ui.keys("Up")
    stored_is("the hour moved on by one", lambda s: s["automation"]["schedule"]["hour"] == 10)

    autostart = os.path.join(os.environ.get("XDG_CONFIG_HOME", os.path.join(ui.HOME, ".config")),
                             "autostart")
    # Switching automation on made the installed app open at login; the user turns that
    # off in Settings (by keyboard), so the page warns and offers "Turn On".
    entry = os.path.join(autostart, "sorvane-files.desktop")
    ui.wait(lambda: os.path.exists(entry), 20, "the autostart entry written when automation came on")
    ui.keys("ctrl+comma")
    settings = app.window("Settings")
    login = app.find("check box", "Open Sorvane File when I log in", within=settings)
    ui.focus(login)
    ui.keys("space")
    ui.wait(lambda: not os.path.exists(entry), 20, "the autostart entry to go")
    ui.keys("alt+F4")   # the window manager's close: Settings has no key of its own
    ui.wait(lambda: not ui._showing(settings), 20, "Settings to close")
    ui.press(reach(app, "push button", "Turn On Open at Login"))
    ui.wait(lambda: os.path.exists(entry), 20, "the autostart entry")
    with open(entry) as f:
        if "Exec=" not in f.read():
            ui.fail(f"the autostart entry has no command: {entry}")
    app.gone("push button", "Turn On Open at Login")

    trash = reach(app, "check box", "Let automatic tidying use rules that move items to the Trash")
    ui.press(trash)
    stored_is("the Trash allowed", lambda s: s["automation"]["allowTrash"] is True)
    reach(app, "text", "Most items without asking")
    ui.keys("ctrl+a")
    ui.type_text("25")
    ui.keys("Tab")
    stored_is("the ask-first limit", lambda s: s["automation"]["maxItemsWithoutPreview"] == 25)

    # Options: a picker by keyboard, and the switch that only works with subfolders.
    # The emptied-subfolders switch works only with subfolders on: before, a press does
    # nothing (Qt reports the switch as enabled to assistive tools, so its description says
    # why it is off).
    empty = app.find("check box", contains="Remove subfolders that end up empty", showing_only=False)
    if "Also tidy items inside subfolders" not in (empty.description or ""):
        ui.fail(f"the switched-off switch does not say why: {empty.description!r}")
    ui.press(empty)
    ui.press(reach(app, "check box", "Also tidy items inside subfolders"))
    stored_is("subfolders on, emptied folders unchanged", lambda s: s["options"]["includeSubfolders"] is True
              and s["options"]["removeEmptyFolders"] is True)
    ui.press(reach(app, "check box", contains="Remove subfolders that end up empty"))
    stored_is("emptied subfolders switched off", lambda s: s["options"]["removeEmptyFolders"] is False)
    reach(app, "combo box", "New items")
    ui.keys("End")
    stored_is("“Leave for a week”", lambda s: s["options"]["leaveRecentDays"] == 7)
    app.find("check box", contains="once they’ve been here 7 days", showing_only=False)

    ui.shot("installed-setup-page.png")
    walk_the_page_by_tab(app)

    # Removal: Escape keeps the setup, "Remove" removes it and nothing else.
    ui.press(reach(app, "push button", "Remove This Folder Setup…"))
    title = "Remove “⁨Dlown files⁩”?"   # the name isolated, as every shown name is
    app.find("label", title)
    ui.keys("Escape")
    app.gone("label", title)
    stored()
    ui.press(reach(app, "push button", "Remove This Folder Setup…"))
    app.press(name="Remove")
    ui.wait(lambda: not ui.stored_setups(), 20, "the setup to be removed")
    if "No folder setups" not in ui.cli("list").stdout:
        ui.fail("the command-line tool still lists the removed setup")
    if sorted(os.listdir(downloads)) != ["holiday.png", "notes.txt", "report.pdf", "setup.deb"]:
        ui.fail(f"removing the setup touched its folder: {os.listdir(downloads)}")
    app.quit()


ui.main(scenario)
