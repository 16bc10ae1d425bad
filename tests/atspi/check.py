#!/usr/bin/env python3
"""The window as a screen reader meets it, over a real accessibility bus.

Starts a private session bus (dbus-run-session), Xvfb (xvfb-run) and the
desktop's accessibility bus (at-spi-bus-launcher), then the window on a
fixture folder (tests/atspi/window.cpp) with Qt's bridge on, and reads the
tree and the events with pyatspi, as a screen reader does:

- the window is a frame; both lists are named;
- the progress bar is a progress bar with a value from 0 to 100, and the
  start and end of a run are announced;
- choosing a sidebar row tells that the row is selected;
- every results row's buttons name the row's item;
- a move to the Trash is announced as the undo bar says it;
- the Clean Up sheet is a dialog whose rules, items and buttons are named;
  a rule turned on checks the item it picks, and the batch's outcome is
  announced, in the sheet and then in the undo bar.

Announcements are notifications that come into view, the way Qt's bridge
passes them on. Every wait is for an event or a state, never for a time,
each with a generous limit. Exits 77 (skipped) when a piece is missing.

Usage: check.py ATSPI_WINDOW
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 30.0
LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason)
    sys.exit(1)


def has_pyatspi(python):
    return subprocess.run([python, "-c", "import pyatspi"], capture_output=True).returncode == 0


def outer(window):
    """Finds the pieces and runs the check again inside its own buses and display."""
    if not os.access(window, os.X_OK):
        fail("no window program at " + window)
    for tool in ("dbus-run-session", "xvfb-run"):
        if not shutil.which(tool):
            skip(tool + " is missing (packages dbus, xvfb)")
    if not any(os.access(path, os.X_OK) for path in LAUNCHERS):
        skip("at-spi-bus-launcher is missing (package at-spi2-core)")
    # pyatspi comes from the system's packages, which another python may not see.
    python = next((p for p in (sys.executable, "/usr/bin/python3") if p and os.path.exists(p) and has_pyatspi(p)), None)
    if not python:
        skip("pyatspi is missing (package python3-pyatspi)")
    command = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
               python, os.path.abspath(__file__), "--inner", window]
    return subprocess.run(command).returncode


def start_accessibility_bus():
    """Starts the accessibility bus and waits until the session bus knows it."""
    launcher = next(path for path in LAUNCHERS if os.access(path, os.X_OK))
    process = subprocess.Popen([launcher, "--launch-immediately"])
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
            if address.unpack()[0]:
                return process
        except GLib.Error:
            pass
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            skip("the accessibility bus did not start")
        time.sleep(0.1)


class Check:
    def __init__(self, window):
        self.window = window
        self.events = []
        self.app = None

    # ------------------------------------------------------------ plumbing

    def on_event(self, event):
        try:
            source = event.source
            record = (event.type, event.detail1, source.getRole(), source.name)
        except Exception:  # the source may be gone already
            record = (event.type, event.detail1, None, None)
        self.events.append(record)

    def wait(self, what, probe):
        """Runs the main loop until probe() returns something true; its result."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.monotonic() + TIMEOUT
        while True:
            while context.pending():
                context.iteration(False)
            result = probe()
            if result:
                return result
            if self.process.poll() is not None:
                fail("the window ended (exit %s) while waiting for %s" % (self.process.returncode, what))
            if time.monotonic() > deadline:
                fail("no %s within %d s; events seen: %r" % (what, TIMEOUT, self.events[-20:]))
            time.sleep(0.05)

    def announced(self, predicate):
        import pyatspi
        return [name for (kind, detail, role, name) in self.events
                if kind.startswith("object:state-changed:showing") and detail == 1
                and role == pyatspi.ROLE_NOTIFICATION and name and predicate(name)]

    def find(self, root, predicate):
        """The first accessible below root that predicate accepts, depth first."""
        stack = [root]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            try:
                if node is not root and predicate(node):
                    return node
                stack.extend(reversed([node.getChildAtIndex(i) for i in range(node.childCount)]))
            except Exception:  # a part that went away while walking
                continue
        return None

    def find_named(self, role, name):
        return self.find(self.app, lambda node: node.getRole() == role and node.name == name)

    @staticmethod
    def press(node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            fail("%r has no Press action, only %r" % (node.name, names))
        action.doAction(names.index("Press"))

    # --------------------------------------------------------------- check

    def run(self):
        import pyatspi
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:showing",
                                               "object:state-changed:selected",
                                               "object:property-change:accessible-value")
        home = tempfile.mkdtemp(prefix="brushwick-atspi-")
        try:
            environment = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                               LANG="C.UTF-8", LC_ALL="C.UTF-8")
            # Under AddressSanitizer: xkbcommon (the X keyboard, which only
            # this test loads) hands strndup a name without a terminating
            # NUL, which strndup allows but strict_string_checks reports.
            if environment.get("ASAN_OPTIONS"):
                environment["ASAN_OPTIONS"] += ":strict_string_checks=0"
            self.process = subprocess.Popen([self.window, os.path.join(home, "work")], env=environment)
            try:
                self.steps(pyatspi)
            finally:
                self.process.terminate()
                self.process.wait()
        finally:
            shutil.rmtree(home, ignore_errors=True)
        print("PASS")
        return 0

    def steps(self, pyatspi):
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in desktop:
                try:
                    if app is not None and app.get_process_id() == self.process.pid and app.childCount > 0:
                        return app
                except Exception:
                    pass
            return None

        self.app = self.wait("window on the accessibility bus", application)

        frame = self.app.getChildAtIndex(0)
        if frame.getRole() != pyatspi.ROLE_FRAME:
            fail("the window reads as %s, not a frame" % frame.getRoleName())
        sidebar = self.find_named(pyatspi.ROLE_LIST, "Categories")
        if not sidebar:
            fail("no list named Categories (the sidebar)")

        bar = self.find(self.app, lambda node: node.getRole() == pyatspi.ROLE_PROGRESS_BAR)
        if not bar:
            fail("no progress bar")
        if bar.name != "Analysis progress":
            fail("the progress bar is named %r" % bar.name)
        value = bar.queryValue()
        if (value.minimumValue, value.maximumValue) != (0, 100):
            fail("the progress bar goes from %r to %r" % (value.minimumValue, value.maximumValue))

        # A run, started as a listener starts it: its start and end are announced.
        analyze = self.find_named(pyatspi.ROLE_PUSH_BUTTON, "Analyze")
        if not analyze:
            fail("no Analyze button")
        self.press(analyze)
        self.wait("announcement of the run's start", lambda: self.announced(lambda n: n == "Analysis started"))
        self.wait("announcement of the run's end", lambda: self.announced(lambda n: n.startswith("Analysis finished")))
        if bar.queryValue().currentValue != 100:
            fail("the progress bar reads %r after the run" % bar.queryValue().currentValue)
        # Its steps are told; the sidebar rows' own bars keep quiet.
        def valued():
            return [(role, name) for (kind, detail, role, name) in self.events
                    if kind.startswith("object:property-change:accessible-value")]
        self.wait("value event of the progress bar", lambda: (pyatspi.ROLE_PROGRESS_BAR, bar.name) in valued())

        # Choosing a category selects its row, and says so.
        row = self.find(sidebar, lambda node: node.name.startswith("DerivedData"))
        if not row:
            fail("no DerivedData row in the sidebar")
        row_name = row.name
        self.press(row)
        self.wait("selection event of the chosen row",
                  lambda: any(kind.startswith("object:state-changed:selected") and detail == 1 and name == row_name
                              for (kind, detail, role, name) in self.events))
        if not row.getState().contains(pyatspi.STATE_SELECTED):
            fail("the chosen row is not selected")

        # Its list is named by the category, and each button names its item.
        results = self.wait("results list named DerivedData",
                            lambda: self.find_named(pyatspi.ROLE_LIST, "DerivedData"))
        rows = [results.getChildAtIndex(i) for i in range(results.childCount)]
        items = [r for r in rows if r.getRole() == pyatspi.ROLE_LIST_ITEM and r.childCount == 2]
        if len(items) < 2:
            fail("the results list shows %d items" % len(items))
        for item in items:
            buttons = [item.getChildAtIndex(i).name for i in range(2)]
            expected = ["Show \u201c%s\u201d in Folder" % item.name, "Move \u201c%s\u201d to the Trash" % item.name]
            if buttons != expected:
                fail("the buttons of %r are named %r" % (item.name, buttons))

        # A move to the Trash is announced as the undo bar shows it, with
        # the category it came from (the list's name).
        moved = items[0].name
        self.press(items[0].getChildAtIndex(1))
        message = "Moved \u201c%s\u201d from %s to the Trash" % (moved, results.name)
        self.wait("announcement " + message, lambda: self.announced(lambda n: n == message))

        self.clean_up(pyatspi, moved)

        # Long after the run, no other part has told of a value.
        others = [event for event in valued() if event[1] != bar.name]
        if others:
            fail("value events from other parts: %r" % others)

    def clean_up(self, pyatspi, moved):
        """The Clean Up sheet on the DerivedData page, through to its batch's announcements."""
        button = self.find_named(pyatspi.ROLE_PUSH_BUTTON, "Clean Up\u2026")
        if not button:
            fail("no Clean Up\u2026 button on the category page")
        self.press(button)
        sheet = self.wait("the Clean Up dialog", lambda: self.find_named(pyatspi.ROLE_DIALOG, "Clean Up"))
        for role, name in ((pyatspi.ROLE_CHECK_BOX, "Only stale build folders"),
                           (pyatspi.ROLE_CHECK_BOX, "Older than"),
                           (pyatspi.ROLE_SPIN_BUTTON, "Older than, in days"),
                           (pyatspi.ROLE_CHECK_BOX, "Larger than"),
                           (pyatspi.ROLE_SPIN_BUTTON, "Larger than, amount"),
                           (pyatspi.ROLE_CHECK_BOX, "Keep the newest"),
                           (pyatspi.ROLE_SPIN_BUTTON, "Keep the newest, count"),
                           (pyatspi.ROLE_TREE, "Items"),
                           (pyatspi.ROLE_PUSH_BUTTON, "Move to Trash"),
                           (pyatspi.ROLE_PUSH_BUTTON, "Cancel")):
            if not self.find(sheet, lambda node: node.getRole() == role and node.name == name):
                fail("the sheet has no %s named %r" % (pyatspi.Role(role).value_nick, name))
        tree = self.find_named(pyatspi.ROLE_TREE, "Items")
        cells = [tree.getChildAtIndex(i) for i in range(tree.childCount)]
        cells = [cell for cell in cells if cell.getRole() == pyatspi.ROLE_TABLE_CELL]
        # The one build folder left (the other went to the Trash above).
        left = [cell for cell in cells if cell.name.startswith("Move \u201c")]
        if [cell.name for cell in left] != ["Move \u201cTiny-def\u201d to the Trash"] or moved == "Tiny-def":
            fail("the sheet's check cells are %r" % [cell.name for cell in cells])
        if not any(cell.name == "Pin \u201cTiny-def\u201d" for cell in cells):
            fail("no pin cell names the item: %r" % [cell.name for cell in cells])
        if left[0].getState().contains(pyatspi.STATE_CHECKED):
            fail("an item is checked before any rule is on")

        # A rule turned on picks the aged folder; the sheet says what would go.
        older = self.find(sheet, lambda node: node.getRole() == pyatspi.ROLE_CHECK_BOX and node.name == "Older than")
        action = older.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Toggle"))
        self.wait("the picked item checked", lambda: left[0].getState().contains(pyatspi.STATE_CHECKED))
        def summary():
            label = self.find(sheet, lambda node: node.getRole() == pyatspi.ROLE_LABEL
                              and node.name.endswith("will be moved to the Trash"))
            return label.name if label else None
        line = self.wait("a line of what would be moved", summary)
        if line != "1 item, 100B will be moved to the Trash":
            fail("the sheet says %r" % line)

        self.press(self.find_named(pyatspi.ROLE_PUSH_BUTTON, "Move to Trash"))
        result = "Moved 1 item (100B) to the Trash."
        self.wait("announcement of the batch's result", lambda: self.announced(lambda n: n.startswith(result)))
        done = self.wait("the Done button", lambda: self.find_named(pyatspi.ROLE_PUSH_BUTTON, "Done"))
        self.press(done)
        message = "Moved \u201cTiny-def\u201d from DerivedData to the Trash"
        self.wait("announcement " + message, lambda: self.announced(lambda n: n == message))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        bus = start_accessibility_bus()
        try:
            return Check(sys.argv[2]).run()
        finally:
            bus.terminate()
            bus.wait()
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    return outer(sys.argv[1])


if __name__ == "__main__":
    sys.exit(main())
