#!/usr/bin/python3
"""Reads another machine's process groups in Zorvik's open panel over AT-SPI, as a screen
reader does (the accessibility tree helpers are tests/e2e/a11y/tree.py's).

Usage: groups.py COMMAND [ARG...]; prints what it found, exits 1 with a reason when a check
fails. Commands:
  leads CHIP NAME SECONDS   presses the sort chip CHIP by its action; within SECONDS the first
                            row of the groups' list is the group NAME; every row is a group of
                            the other machine with no button
  missing SECONDS           within SECONDS the list's place reads what to install, and no row
                            is shown
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402
from tree import (application, buttons, describe, fail, panel_frame, press, role,  # noqa: E402
                  rows, showing, states, wait_for, walk)

LIST_NAME = "Группы процессов другого компьютера"
GROUP = ", группа процессов другого компьютера"


def group_list(frame):
    found = [n for n, _ in walk(frame) if role(n) == "list" and n.name == LIST_NAME]
    return found[0] if found and showing(found[0]) else None


def listed(frame):
    """The shown rows' names and descriptions, in the list's order."""
    out = []
    for row in rows(frame):
        try:
            out.append((row.name, row.description, len(buttons(row))))
        except (GLib.Error, AttributeError):
            continue  # the row went with a refresh
    return out


def cmd_leads(app, chip_name, name, seconds):
    frame = wait_for("the panel's window", lambda: panel_frame(app))
    wait_for("the groups' list", lambda: group_list(frame), timeout=15)
    chip = [n for n, _ in walk(frame) if role(n) == "radio button" and n.name == chip_name]
    if not chip:
        fail(f"no chip {chip_name}")
    if not states(chip[0]).contains(pyatspi.STATE_CHECKED):
        press(chip[0], "Toggle")
    wait_for(f"chip {chip_name} checked",
             lambda: states(chip[0]).contains(pyatspi.STATE_CHECKED))
    end = time.time() + float(seconds)
    shown = []
    while time.time() < end:
        shown = listed(frame)
        if shown and shown[0][0].startswith(name + ", "):
            break
        time.sleep(0.3)
    else:
        fail(f"sorted by {chip_name}, the first group is not {name}: "
             + "; ".join(n for n, _, _ in shown[:5]))
    for row_name, description, button_count in shown:
        if not row_name.endswith(GROUP) or button_count != 0:
            fail(f"row «{row_name}» is not a group of the other machine without buttons")
        if not description.endswith(", завершить нельзя"):
            fail(f"row «{row_name}» does not say it cannot be ended: «{description}»")
    print(f"sorted by {chip_name}: {len(shown)} groups, first "
          + " | ".join(f"«{n}» «{d}»" for n, d, _ in shown[:3]))


def cmd_missing(app, seconds):
    frame = wait_for("the panel's window", lambda: panel_frame(app))

    def line():
        texts = [n for n, _ in walk(frame)
                 if showing(n) and n.name.startswith("Нет данных о процессах")]
        return texts[0] if texts and not rows(frame) else None

    found = wait_for("the line in the list's place", line, timeout=float(seconds))
    print(f"line: {describe(found)}")
    for needed in ("prometheus-process-exporter", "{{.Comm}}", "с хоста «"):
        if needed not in found.name:
            fail(f"the line does not say «{needed}»")


def main():
    command, *args = sys.argv[1:]
    app = application()
    {"leads": cmd_leads, "missing": cmd_missing}[command](app, *args)


if __name__ == "__main__":
    main()
