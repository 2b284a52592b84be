"""A first start of the installed program: the window shows with the welcome guide, a second
launch hands over to the first, and the command-line tool of the same prefix reads the same
(empty) data folder."""
import subprocess

import atspi as ui


def scenario():
    app = ui.App.start()
    ui.wait(lambda: ui.find_all(app.node, "label", "Welcome to Sorvane File"), 20,
            "the welcome guide")
    ui.shot("installed-first-start.png")
    app.find("push button", "Next")
    second = subprocess.run([ui.APP], timeout=20)
    if second.returncode != 0:
        ui.fail(f"a second launch ended with {second.returncode} instead of handing over")
    if app.process.poll() is not None:
        ui.fail("the first instance ended when a second was launched")
    app.quit()

    listed = ui.cli("list")
    if listed.stdout.strip() and "No folder setups" not in listed.stdout:
        ui.fail(f"a fresh data folder listed setups: {listed.stdout!r}")


ui.main(scenario)
