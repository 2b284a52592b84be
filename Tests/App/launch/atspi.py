"""Drives the installed program the way an assistive tool does, through the accessibility
tree: find controls by role and name, press them by their accessible action, read and type
text, and take screenshots. Used by the scenario_*.py scripts, which run-installed.sh starts
inside a virtual X server with a session bus and the accessibility bus.

Environment (set by run-installed.sh): SORV_APP, SORV_CLI, SORV_SHOTS, SORV_WORLD, HOME.
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

APP = os.environ.get("SORV_APP", "SorvaneFiles")
CLI = os.environ.get("SORV_CLI", "sorvane-files")
SHOTS = os.environ.get("SORV_SHOTS", ".")
WORLD = os.environ.get("SORV_WORLD", "/tmp")
HOME = os.environ.get("HOME", "/tmp")


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def _showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def _children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def walk(node, showing_only=True, depth=0, limit=40):
    """Every node below `node` (itself included), depth first; hidden subtrees are skipped
    when `showing_only`."""
    if depth > limit:
        return
    if showing_only and depth > 0 and not _showing(node):
        return
    yield node
    for child in _children(node):
        yield from walk(child, showing_only, depth + 1, limit)


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def _matches(node, role_name, name_is, name_has):
    if role_name is not None and role(node) != role_name:
        return False
    n = name(node)
    if name_is is not None and n != name_is:
        return False
    if name_has is not None and name_has not in n:
        return False
    return True


def find_all(root, role=None, name=None, contains=None, showing_only=True):
    return [n for n in walk(root, showing_only) if _matches(n, role, name, contains)]


def wait(predicate, timeout=10.0, what="the condition"):
    """Polls `predicate` until it gives something true; returns that or fails."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            fail(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.1)


def press(node, action=None):
    """Carries out the node's press action (or the named one), as a screen reader does."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    wanted = [action] if action else ["Press", "press", "Toggle", "toggle", "click", "activate"]
    for w in wanted:
        if w in names:
            if not actions.doAction(names.index(w)):
                fail(f"the {w} action of {role(node)} “{name(node)}” reported failure")
            return
    fail(f"{role(node)} “{name(node)}” offers no press action (it offers {names})")


def focus(node):
    try:
        node.queryComponent().grabFocus()
    except Exception:
        press(node, "SetFocus")


def text(node):
    """The node's text: its text interface where it has one, else its name."""
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return name(node)


def set_text(node, value):
    node.queryEditableText().setTextContents(value)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def keys(*combos):
    """Key presses through the X server (xdotool names: "Return", "ctrl+comma", "Tab")."""
    for combo in combos:
        subprocess.run(["xdotool", "key", "--clearmodifiers", combo], check=True)
        time.sleep(0.15)


def type_text(value):
    subprocess.run(["xdotool", "type", "--delay", "20", value], check=True)


def shot(file_name):
    """A screenshot of the whole screen under SORV_SHOTS."""
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, file_name)
    subprocess.run(["import", "-window", "root", path], check=False)
    return path


def cli(*args, check=True):
    """Runs the installed command-line tool on the same data folder."""
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if check and done.returncode != 0:
        fail(f"sorvane-files {' '.join(args)} ended with {done.returncode}: {done.stderr}")
    return done


def dump(root, file=sys.stdout):
    """Prints the showing tree: what a failing scenario saw."""
    def rec(node, depth):
        print("  " * depth + f"{role(node)} “{name(node)}”", file=file)
        for child in _children(node):
            if _showing(child):
                rec(child, depth + 1)
    rec(root, 0)


def describe(node):
    return f"{role(node)} “{name(node)}”" if node is not None else "nothing"


def tab_to(root, role_name, name_is, limit=80):
    """Presses Tab until the control of that role and name has the focus."""
    for _ in range(limit):
        now = focused(root)
        if now is not None and role(now) == role_name and name(now) == name_is:
            return now
        keys("Tab")
    fail(f"Tab never reached {role_name} “{name_is}”")


def choose_in_file_dialog(app, title, path, timeout=15.0):
    """Answers the folder or file question titled `title` as a user does: types the path
    into its name field, which has the focus, and presses Return."""
    dialog = app.window(title, timeout)
    wait(lambda: focused(dialog) is not None and role(focused(dialog)) == "text", timeout,
         f"the name field of “{title}” to take the focus")
    keys("ctrl+a")
    type_text(path)
    keys("Return")
    wait(lambda: not any(name(w) == title and _showing(w) for w in _children(app.node)),
         timeout, f"“{title}” to close")


def skip_guide(app):
    """The first start's welcome guide, skipped by its button's press."""
    wait(lambda: find_all(app.node, "label", "Welcome to Sorvane File"), 20, "the welcome guide")
    app.press(name="Skip")
    app.gone("label", "Welcome to Sorvane File")


def close_preview(app):
    """A preview sheet (opened by adding a folder or switching automation on), closed by
    Escape."""
    app.find("label", contains="Preview: ", timeout=20)
    keys("Escape")
    app.gone("label", contains="Preview: ")


def add_folder(app, path):
    """Adds a folder as a user does: the sidebar's "Add Folder…" by keyboard (its chooser
    would hold up a screen reader's press until it closed), the path typed into the
    chooser; the new setup opens with its preview, which is closed."""
    focus(app.find("push button", "Add Folder…"))
    keys("Return")
    choose_in_file_dialog(app, "Choose a folder to tidy", path)
    close_preview(app)


def stored_setups():
    """The setups as the data folder holds them (read-only, beside the running program):
    a list of the stored JSON objects in their order."""
    import json
    import sqlite3
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(HOME, ".local/share")
    path = os.path.join(base, "Sorvane Files", "sorvane-files.sqlite")
    if not os.path.exists(path):
        return []
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        rows = connection.execute("SELECT json FROM profiles ORDER BY position").fetchall()
    finally:
        connection.close()
    return [json.loads(r[0]) for r in rows]


class App:
    """The running program and its place in the accessibility tree."""

    def __init__(self, process, log_path):
        self.process = process
        self.log_path = log_path
        self.node = None

    @classmethod
    def start(cls, *args, appearance=None, timeout=30.0):
        env = dict(os.environ)
        if appearance:
            env["SORVANE_FILES_APPEARANCE"] = appearance
        index = len([f for f in os.listdir(WORLD) if f.startswith("app-")])
        log_path = os.path.join(WORLD, f"app-{index}.log")
        log = open(log_path, "w")
        process = subprocess.Popen([APP, *args], stdout=log, stderr=subprocess.STDOUT, env=env)
        app = cls(process, log_path)
        app.node = wait(app._find_application, timeout, "the program in the accessibility tree")
        app.window("Sorvane File", timeout=timeout)
        return app

    def _find_application(self):
        if self.process.poll() is not None:
            fail(f"the program ended with status {self.process.returncode} before it showed")
        desktop = pyatspi.Registry.getDesktop(0)
        for node in _children(desktop):
            if name(node) == "SorvaneFiles" and self._pid_of(node) in (None, self.process.pid):
                return node
        return None

    @staticmethod
    def _pid_of(node):
        try:
            return node.get_process_id()
        except Exception:
            return None

    def window(self, title, timeout=10.0):
        """The shown top-level window (frame or dialog) with that title."""
        return wait(lambda: next((w for w in _children(self.node)
                                  if name(w) == title and _showing(w)), None),
                    timeout, f"the window “{title}”")

    def find(self, role=None, name=None, contains=None, timeout=10.0, within=None, showing_only=True):
        """The first shown node of that role and name; fails after `timeout`. With
        `showing_only` false it may lie outside the view (scrolled away)."""
        root = within or self.node
        what = f"{role or 'a control'} “{name or contains or ''}”"
        try:
            return wait(lambda: next(iter(find_all(root, role, name, contains, showing_only)), None),
                        timeout, what)
        except Failure:
            dump(root)
            raise

    def gone(self, role=None, name=None, contains=None, timeout=10.0):
        wait(lambda: not find_all(self.node, role, name, contains), timeout,
             f"{role or 'the control'} “{name or contains or ''}” to go away")

    def press(self, role="push button", name=None, contains=None, timeout=10.0):
        node = self.find(role, name, contains, timeout)
        press(node)
        return node

    def quit(self, timeout=15.0):
        """Ends the program as the session would and checks it ended cleanly."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the program did not end within 15 s of being asked to")
        self.check_log()

    def check_log(self):
        """Fails when the QML reported errors."""
        with open(self.log_path) as f:
            log = f.read()
        bad = [line for line in log.splitlines()
               if "qrc:" in line and any(w in line for w in
                                         ("Error", "error", "is not a type", "unavailable",
                                          "ReferenceError", "TypeError"))]
        if bad:
            fail("the QML reported errors:\n" + "\n".join(bad[:20]))


def main(scenario):
    """Runs `scenario()` and turns a failure into a message and status 1."""
    try:
        scenario()
    except Failure as e:
        print(f"FAILED: {e}")
        sys.exit(1)
    print("passed")


def states(node):
    """The names of the node's states ("showing", "focused", "checked" ...)."""
    try:
        return {pyatspi.stateToString(s) for s in node.getState().getStates()}
    except Exception:
        return set()


def focused(root):
    """The node holding the keyboard focus below `root` (hidden ones included, so a focus
    resting on a hidden control is found too), or None. The scopes around a focused
    control say they are focused too; the control is the deepest of them."""
    found = None
    for node in walk(root, showing_only=False):
        if "focused" in states(node):
            found = node
    return found


def tab_walk(root, key="Tab", limit=60):
    """Presses `key` until the focus comes back to the first control it reached; gives the
    (role, name, states) of each control the focus rested on, in order. Fails when the
    focus rests on a hidden node or on nothing the tree shows, or never comes back."""
    seen = []
    for _ in range(limit):
        keys(key)
        node = wait(lambda: focused(root), 5, f"a focused control after {key}")
        if "showing" not in states(node):
            fail(f"{key} put the focus on the hidden {role(node)} “{name(node)}”")
        if seen and (role(node), name(node)) == seen[0][:2]:
            return seen
        seen.append((role(node), name(node), states(node)))
    fail(f"{key} did not come back to {seen[0][:2]} within {limit} presses: {[s[:2] for s in seen]}")
