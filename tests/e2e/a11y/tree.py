#!/usr/bin/python3
"""Reads Zorvik's accessibility tree over AT-SPI, as a screen reader does, and acts on it.

Usage: tree.py COMMAND [ARG...]; prints what it found, exits 1 with a reason when a check
fails. Commands:
  dump                      the whole tree of Zorvik (role, name, states)
  panel                     the open panel: tiles, disk line, chips, rows with kill buttons
  kill PID                  the row of PID: its kill button, then "Завершить", by actions
  toast                     the status message's text (an alert)
  focused                   the focused object's role and name
  sort NAME                 presses the sort chip NAME by its action
  focus-on-click X Y        clicks at X,Y (xdotool) and waits for the focus event of a row
  stable-name SECONDS       the focused row's name, unchanged for SECONDS of scans
  in-view [no]              the focused row lies inside the list's view (or, with "no", not)
  at-top                    the focused row is the list's first, at the list's top
  regions                   the screen rectangles of the rows' PID lines and the tiles' details
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

SHOWING = pyatspi.STATE_SHOWING


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def application(timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Zorvik":
                return app
        time.sleep(0.3)
    fail("Zorvik is not in the accessibility tree")


def walk(node, depth=0):
    """The live objects under node; rows that went with a refresh meanwhile are left out."""
    try:
        node.getRoleName()
        count = node.childCount
    except GLib.Error:
        return
    yield node, depth
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except GLib.Error:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def role(node):
    try:
        return node.getRoleName()
    except GLib.Error:
        return ""


def states(node):
    return node.getState()


def showing(node):
    try:
        return states(node).contains(SHOWING)
    except GLib.Error:
        return False


def panel_frame(app):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == "Zorvik" and showing(window):
            return window
    return None


def wait_for(what, find, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    fail(f"{what} did not appear within {timeout} s")


def describe(node):
    flags = []
    s = states(node)
    for name, state in (("focused", pyatspi.STATE_FOCUSED), ("checked", pyatspi.STATE_CHECKED),
                        ("selected", pyatspi.STATE_SELECTED), ("showing", SHOWING)):
        if s.contains(state):
            flags.append(name)
    return f"{node.getRoleName()} «{node.name}» [{' '.join(flags)}]"


def rows(frame):
    return [n for n, _ in walk(frame) if role(n) == "list item" and showing(n)]


def buttons(node):
    children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    return [c for c in children if c is not None and role(c) == "push button"]


def press(node, action="Press"):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        fail(f"{describe(node)} has no action {action} (has {names})")
    actions.doAction(names.index(action))


def cmd_dump(app):
    for node, depth in walk(app):
        print("  " * depth + describe(node))


def cmd_panel(app):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    print(f"window: {describe(frame)}")
    # Qt gives its windows AT-SPI's role "frame", as every top-level window of an application.
    if role(frame) not in ("frame", "window"):
        fail(f"the panel's root is a {role(frame)}, not a window")
    nodes = [n for n, _ in walk(frame)]
    names = [n.name for n in nodes]
    for label in ("CPU: ", "GPU: ", "ОЗУ: ", "SSD: ", "Диск: чтение "):
        tile = [n for n in nodes if n.name.startswith(label)]
        if not tile:
            fail(f"no object named \"{label}…\"")
        print(f"tile: {describe(tile[0])}")
    if not any(n.startswith("CPU: ") and "%" in n for n in names):
        fail("the CPU tile has no percentage")
    chips = [n for n in nodes if role(n) == "radio button"]
    checked = [c for c in chips if states(c).contains(pyatspi.STATE_CHECKED)]
    print("chips: " + ", ".join(describe(c) for c in chips))
    if [c.name for c in chips] != ["CPU", "Память", "Диск"] or len(checked) != 1:
        fail("the sort chips are not three radio buttons with one checked")
    group = chips[0].parent
    print(f"chips' group: {describe(group)}")
    # Qt gives a group AT-SPI's role "panel"; its name says what it groups.
    if group.name != "Сортировка" or group.getRoleName() not in ("panel", "grouping"):
        fail("the chips are not in their named group")
    listed = rows(frame)
    if not listed:
        fail("no rows")
    for row in listed:
        try:
            kill = [b for b in buttons(row) if showing(b)]
        except (GLib.Error, AttributeError):
            continue  # the row went with a refresh
        if "PID " not in row.name or len(kill) != 1 or not kill[0].name.startswith("Завершить «"):
            if not role(row):
                continue  # the row went with a refresh
            fail(f"row {describe(row)} lacks its PID or its one kill button")
    print(f"rows: {len(listed)}, first: {describe(listed[0])} / {describe(buttons(listed[0])[0])}")
    for name in ("О программе", "Настройки", "Завершить Zorvik"):
        if not any(n.name == name and role(n) == "push button" for n in nodes):
            fail(f"no header button named {name}")
    links = [n for n in nodes if role(n) == "link"]
    print("links: " + ", ".join(describe(n) for n in links))
    footer = [describe(n) for n in nodes if role(n) and n.name == "Монитор активности"]
    if not footer:
        fail("the footer's «Монитор активности» is not in the tree")
    # Known gap: Qt 6.4 still reports it as a push button.
    print(f"footer: {footer[0]}")


def row_of(frame, pid):
    for row in rows(frame):
        if f"PID {pid}," in row.name + ",":
            return row
    return None


def cmd_kill(app, pid):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    row = wait_for(f"the row of PID {pid}", lambda: row_of(frame, pid), timeout=15)
    print(f"row: {describe(row)}")
    kill = [b for b in buttons(row) if showing(b)][0]
    print(f"pressing {describe(kill)}")
    press(kill)
    confirm = wait_for("the confirmation", lambda: [
        b for b in buttons(row) if showing(b) and b.name == "Завершить"])[0]
    cancel = [b for b in buttons(row) if showing(b) and b.name == "Отмена"]
    print(f"confirmation: {describe(row)}: {describe(confirm)}, {describe(cancel[0])}")
    if not row.name.startswith("Завершить «"):
        fail("the confirming row does not read its question")
    press(confirm)
    print("pressed «Завершить»")


def cmd_row_name(app, pid, name):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    row = wait_for(f"the row of PID {pid}", lambda: row_of(frame, pid), timeout=15)
    print(f"row: {describe(row)}")
    if not row.name.startswith(f"{name}, PID {pid}"):
        fail(f"the row of PID {pid} reads «{row.name}», not «{name}, PID {pid}…»")


def cmd_toast(app):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    alert = wait_for("the status message", lambda: [
        n for n, _ in walk(frame) if role(n) == "alert" and showing(n) and n.name])[0]
    print(f"toast: {describe(alert)}")


def cmd_focused(app):
    focused = [n for n, _ in walk(app) if role(n) not in ("list", "")
               and states(n).contains(pyatspi.STATE_FOCUSED)]
    if not focused:
        fail("nothing is focused")
    print(describe(focused[-1]))


def cmd_sort(app, name):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    chip = [n for n, _ in walk(frame) if role(n) == "radio button" and n.name == name]
    if not chip:
        fail(f"no chip {name}")
    press(chip[0], "Toggle")  # a radio button's action
    wait_for(f"chip {name} checked", lambda: states(chip[0]).contains(pyatspi.STATE_CHECKED))
    print(f"sorted by {describe(chip[0])}")


def focused_row(app):
    focused = [n for n, _ in walk(app) if role(n) == "list item"
               and states(n).contains(pyatspi.STATE_FOCUSED)]
    return focused[-1] if focused else None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def cmd_focus_on_click(app, x, y):
    events = []

    def heard(event):
        try:
            if event.detail1 == 1 and event.source is not None:
                events.append(f"{event.type}: {describe(event.source)}")
        except GLib.Error:
            pass

    def click():
        subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], check=False)
        return False

    def stop():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    GLib.timeout_add(1000, click)
    GLib.timeout_add(4000, stop)
    pyatspi.Registry.start()
    for event in events:
        print(event)
    if not any("list item" in e for e in events):
        fail("opening the panel by a click sent no focus event to a row")


def cmd_stable_name(app, seconds):
    row = wait_for("the focused row", lambda: focused_row(app))
    first = row.name
    names = [first]
    end = time.time() + float(seconds)
    while time.time() < end:
        time.sleep(0.5)
        now = focused_row(app)
        if now is not None and now.name != names[-1]:
            names.append(now.name)
    print(f"focused row over {seconds} s: {names}")
    if len(names) != 1:
        fail(f"the focused row's name changed {len(names) - 1} times")


def view_of(listed):
    """The extents of the part of the list on screen: where the list and each of its ancestors
    (its scroll area's viewport among them) overlap. Ancestors without extents (the
    application) are passed over."""
    x0, y0, w, h = extents(listed)
    x1, y1 = x0 + w, y0 + h
    node = listed.parent
    while node is not None:
        try:
            bx, by, bw, bh = extents(node)
        except (NotImplementedError, GLib.Error):
            bw = bh = 0
        if bw > 0 and bh > 0:
            x0, y0, x1, y1 = max(x0, bx), max(y0, by), min(x1, bx + bw), min(y1, by + bh)
        node = node.parent
    return x0, y0, max(x1 - x0, 0), max(y1 - y0, 0)


def cmd_in_view(app, expected="yes"):
    row = wait_for("the focused row", lambda: focused_row(app))
    x, y, w, h = extents(row)
    vx, vy, vw, vh = view_of(row.parent)
    inside = vy <= y and y + h <= vy + vh
    print(f"{describe(row)} at {x},{y} {w}x{h}; the list shows {vx},{vy} {vw}x{vh}")
    if expected == "yes" and not inside:
        fail("the focused row is outside the list's view")
    if expected == "no" and inside:
        fail("the focused row is still in the list's view")


def cmd_at_top(app):
    row = wait_for("the focused row", lambda: focused_row(app))
    listed = [row.parent.getChildAtIndex(i) for i in range(row.parent.childCount)]
    _, y, _, _ = extents(row)
    _, ly, _, _ = view_of(row.parent)
    print(f"{describe(row)}: index {row.getIndexInParent()}, {y - ly} px below the list's top")
    if listed and listed[0].name != row.name:
        fail("the focused row is not the list's first")
    if abs(y - ly) > 2:
        fail("the list is not at its top")


def cmd_regions(app):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    nodes = [n for n, _ in walk(frame)]
    _, ly, _, lh = view_of(rows(frame)[0].parent)
    for row in rows(frame):
        x, y, w, h = extents(row)
        if y >= ly and y + h <= ly + lh:  # the row's PID line: under its name, right of the icon
            print(f"pid {x + 33} {y + 16} 70 10")
    for label in ("CPU: ", "GPU: ", "ОЗУ: ", "SSD: "):
        tile = [n for n in nodes if n.name.startswith(label)][0]
        x, y, w, h = extents(tile)
        print(f"detail {x} {y + h - 12} {w} 12")


def main():
    command, *args = sys.argv[1:] or ["dump"]
    app = application()
    {"dump": cmd_dump, "panel": cmd_panel, "kill": cmd_kill, "toast": cmd_toast,
     "focused": cmd_focused, "sort": cmd_sort, "focus-on-click": cmd_focus_on_click,
     "stable-name": cmd_stable_name, "in-view": cmd_in_view, "at-top": cmd_at_top,
     "regions": cmd_regions, "row-name": cmd_row_name}[command](app, *args)


if __name__ == "__main__":
    main()
