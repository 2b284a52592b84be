"""A user writes rules in the installed program's rule editor, through the accessibility
interface and the keyboard: a new rule with a few conditions, watching the live test's
figures follow each keystroke; Escape cancels and Return saves; an existing rule is edited;
an example is added; the rules go to a rule file and come back from it at the top of the
list, with the app's alert (screenshotted in light and dark). Tab stays in the editor while
it is open."""
import json
import os

import atspi as ui

PROJECTS = os.path.join(ui.HOME, "Projects")
RULE_FILE = os.path.join(ui.HOME, "my rules.sorvrules")
HEADLINE = "Matches {} of 20 items in “⁨Projects⁩” right now"


def make_folder():
    os.makedirs(PROJECTS, exist_ok=True)
    names = [f"invoice-{i}.pdf" for i in range(1, 10)] + [f"photo-{i}.png" for i in range(1, 6)]
    names += ["song.mp3", "notes.txt", "draft.docx", "movie.mov", "archive.zip", "budget.xlsx"]
    for n in names:
        with open(os.path.join(PROJECTS, n), "w") as f:
            f.write("x")


def stored_rules():
    setups = ui.stored_setups()
    if len(setups) != 1:
        ui.fail(f"expected one stored setup, found {len(setups)}")
    return setups[0]["rules"]


def user_rules(rules):
    return [r for r in rules if "builtIn" not in r]


def wait_stored(what, check):
    ui.wait(lambda: check(stored_rules()), 20, what)


def headline(app, count):
    return app.find("label", HEADLINE.format(count), timeout=15)


def editor_panel(app, title):
    """The editor's panel: the parent of its title."""
    return app.find("label", title).parent


def opened(app, title):
    """The editor, open with its name field focused."""
    panel = editor_panel(app, title)
    ui.wait(lambda: ui.name(ui.focused(app.node)) == "Rule name", 15, "the name field's focus")
    return panel


def answer_alert(app, text):
    app.find("label", contains=text, timeout=20)
    app.press(name="OK")
    app.gone("label", contains=text)


def menu_choice(app, button, entry):
    app.press(name=button)
    app.press("menu item", entry)


def file_question(app):
    """The shown file question's window, whatever its title."""
    return ui.wait(lambda: next((w for w in ui._children(app.node)
                                 if ui.role(w) == "dialog" and ui._showing(w)
                                 and ui.name(w) != "Sorvane File"), None),
                   15, "a file question")


def scenario():
    make_folder()
    app = ui.App.start()
    ui.skip_guide(app)
    ui.add_folder(app, PROJECTS)
    built_in = len(stored_rules())

    # A new rule: the name field has the focus; the live test counts as the value is typed.
    menu_choice(app, "Add Rule", "New Rule…")
    panel = opened(app, "New Rule")
    ui.type_text("Invoices")
    headline(app, 0)
    app.find("label", "Fill in every action.")
    # (Qt tells assistive tools nothing of a disabled button: a press simply does nothing)
    app.press(name="Save Rule")
    app.find("label", "New Rule")
    if len(stored_rules()) != built_in:
        ui.fail("Save Rule stored a rule whose action is empty")
    value = app.find("text", "Value", within=panel)
    ui.focus(value)
    ui.type_text("i")
    headline(app, 11)
    ui.type_text("n")
    headline(app, 9)

    # More conditions: a kind (image to start with, then PDF as well), a size then removed.
    menu_choice(app, "Add Condition", "Kind")
    headline(app, 0)
    app.press(name="Kinds")
    app.press("menu item", "PDF")
    app.find("push button", "Kinds")
    headline(app, 9)
    menu_choice(app, "Add Condition", "Size")
    headline(app, 0)
    rows = ui.find_all(panel, "push button", "Remove this condition")
    if len(rows) != 3:
        ui.fail(f"expected three condition rows, found {len(rows)}")
    ui.press(rows[-1])
    headline(app, 9)

    action = app.find("text", "Action value", within=panel)
    ui.focus(action)
    ui.type_text("Invoices/{year}")
    app.gone("label", "Fill in every action.")

    # Tab stays in the editor: every control it reaches is the sheet's.
    reached = ui.tab_walk(app.node, limit=80)
    in_editor = {(ui.role(n), ui.name(n)) for n in ui.walk(panel, showing_only=False)}
    outside = [f"{r} “{n}”" for r, n, _ in reached if (r, n) not in in_editor]
    if outside:
        ui.fail(f"Tab left the rule editor for {outside}")
    names = {n for _, n, _ in reached}
    for wanted in ("Rule name", "When", "Add Condition", "Condition", "Test", "Kinds",
                   "Add Action", "Action", "Action value", "Remove this action", "Cancel", "Save Rule"):
        if wanted not in names:
            ui.fail(f"Tab never reached “{wanted}” in the editor: {sorted(names)}")

    # A menu opened by Return closes by Escape, and the editor stays.
    ui.focus(app.find("push button", "Add Condition", within=panel))
    ui.keys("Return")
    app.find("menu item", "Kind")
    ui.keys("Escape")
    app.gone("menu item", "Kind")
    app.find("label", "New Rule")

    ui.shot("installed-rule-editor.png")

    # Escape cancels: nothing is stored.
    ui.focus(app.find("text", "Rule name", within=panel))
    ui.keys("Escape")
    app.gone("label", "New Rule")
    if len(stored_rules()) != built_in:
        ui.fail("a cancelled rule was stored")

    # Again, and Return saves: the rule goes to the top.
    menu_choice(app, "Add Rule", "New Rule…")
    panel = opened(app, "New Rule")
    ui.type_text("Invoices")
    ui.focus(app.find("text", "Value", within=panel))
    ui.type_text("invoice")
    headline(app, 9)
    ui.focus(app.find("text", "Action value", within=panel))
    ui.type_text("Invoices/{year}")
    ui.keys("Return")
    app.gone("label", "New Rule")
    wait_stored("the new rule on top", lambda rules: rules[0]["name"] == "Invoices")
    saved = stored_rules()[0]
    if [(c["field"], c["op"], c["value"]) for c in saved["conditions"]] != [("name", "contains", "invoice")]:
        ui.fail(f"the saved rule has other conditions: {saved['conditions']}")
    if [(a["kind"], a["value"]) for a in saved["actions"]] != [("move", "Invoices/{year}")]:
        ui.fail(f"the saved rule has other actions: {saved['actions']}")

    # Editing keeps the rule's id and place.
    app.press(name="Edit “⁨Invoices⁩”")
    panel = editor_panel(app, "Edit Rule")
    name_field = app.find("text", "Rule name", within=panel)
    ui.focus(name_field)
    ui.keys("End")
    ui.type_text(" by year")
    app.press(name="Save Rule")
    app.gone("label", "Edit Rule")
    wait_stored("the edited rule", lambda rules: rules[0]["name"] == "Invoices by year")
    if stored_rules()[0]["id"] != saved["id"]:
        ui.fail("editing gave the rule a new id")

    # An example, saved as it comes.
    menu_choice(app, "Add Rule", "Big videos")
    editor_panel(app, "New Rule")
    app.press(name="Save Rule")
    app.gone("label", "New Rule")
    wait_stored("the example on top", lambda rules: rules[0]["name"] == "Big videos")
    mine = [r["name"] for r in user_rules(stored_rules())]
    if mine != ["Big videos", "Invoices by year"]:
        ui.fail(f"the user's rules are {mine}")

    # Export under a name of the user's, then import: two rules arrive at the top.
    menu_choice(app, "More rule actions", "Export Rules…")
    question = file_question(app)
    field = ui.wait(lambda: ui.focused(question) if ui.role(ui.focused(question)) == "text" else None,
                    10, "the file name field")
    if ui.text(field) != "Projects rules.sorvrules":
        ui.fail(f"the export suggests {ui.text(field)!r}")
    ui.keys("ctrl+a")
    ui.type_text(RULE_FILE)
    ui.keys("Return")
    ui.wait(lambda: os.path.exists(RULE_FILE), 20, "the rule file")
    with open(RULE_FILE) as f:
        exported = json.load(f)
    if "Invoices by year" not in json.dumps(exported):
        ui.fail("the rule file lacks the user's rule")

    import_and_look(app, "light")
    imported = stored_rules()
    if [r["name"] for r in imported[:4]] != ["Big videos", "Invoices by year"] * 2:
        ui.fail(f"the imported rules are not on top: {[r['name'] for r in imported[:4]]}")
    if imported[0]["id"] == imported[2]["id"] or imported[1]["id"] == imported[3]["id"]:
        ui.fail("imported rules kept the ids of the rules they copy")
    if len(imported) != built_in + 4:
        ui.fail("the import brought built-in rules again")
    app.quit()

    # The same in the dark.
    app = ui.App.start(appearance="dark")
    # (the sidebar's rows offer assistive tools no press: the keyboard opens the setup)
    ui.focus(app.find("list item", "⁨Projects⁩"))
    ui.keys("Return")
    app.find("push button", "More rule actions")
    import_and_look(app, "dark")
    wait_stored("six rules of the user's", lambda rules: len(user_rules(rules)) == 6)
    app.quit()


def import_and_look(app, appearance):
    menu_choice(app, "More rule actions", "Import Rules…")
    question = file_question(app)
    ui.wait(lambda: ui.role(ui.focused(question)) == "text", 10, "the file name field")
    ui.keys("ctrl+a")
    ui.type_text(RULE_FILE)
    ui.keys("Return")
    app.find("label", contains="Added 2 rules at the top. They’re switched on; check their order.", timeout=20)
    ui.shot(f"installed-import-alert-{appearance}.png")
    answer_alert(app, "Added 2 rules at the top. They’re switched on; check their order.")


ui.main(scenario)
