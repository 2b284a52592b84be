"""A stand-in for a desktop panel's tray: it owns the status-notifier watcher's name on the
session bus and says a host is there, so the program puts its tray icon and menu on the bus
as it does under a real panel. `tray_labels()` reads the tray menu's entries as the panel
would show them. Start with `start()` before the program."""
import os
import subprocess
import sys
import time

WATCHER = "org.kde.StatusNotifierWatcher"

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def serve():
    from gi.repository import Gio, GLib

    items = []

    def call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # An item names its bus name, or only its path (then its sender is the name).
            name = sender if service.startswith("/") else service
            items.append(name)
            with open(os.environ["SORV_TRAY_FILE"], "w") as f:
                f.write(name + "\n")
        invocation.return_value(None)

    def get(connection, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], call, get, None)
    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, None, None)
    GLib.MainLoop().run()


def start(world):
    """Starts the stand-in and waits until it owns the watcher's name."""
    tray_file = os.path.join(world, "tray-item")
    env = dict(os.environ, SORV_TRAY_FILE=tray_file)
    process = subprocess.Popen([sys.executable, __file__, "--serve"], env=env)
    for _ in range(100):
        owned = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                "--object-path", "/org/freedesktop/DBus", "--method",
                                "org.freedesktop.DBus.NameHasOwner", WATCHER],
                               capture_output=True, text=True).stdout
        if "true" in owned:
            return process, tray_file
        time.sleep(0.1)
    process.kill()
    raise RuntimeError("the tray stand-in did not take its name")


def tray_labels(tray_file, timeout=10.0):
    """The labels of the tray menu's entries, in order, or [] when no item registered."""
    end = time.monotonic() + timeout
    while not os.path.exists(tray_file) and time.monotonic() < end:
        time.sleep(0.1)
    if not os.path.exists(tray_file):
        return []
    from gi.repository import Gio, GLib

    service = open(tray_file).read().strip()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, ["label"])), None, Gio.DBusCallFlags.NONE,
                          5000, None)
    labels = []

    def collect(node):
        _, props, children = node
        if "label" in props:
            labels.append(props["label"].replace("__", "\0").replace("_", "").replace("\0", "_"))
        for child in children:
            collect(child)

    collect(reply.unpack()[1])
    return labels

if __name__ == "__main__" and sys.argv[1:] == ["--serve"]:
    serve()
