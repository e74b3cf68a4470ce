#!/usr/bin/python3
"""Prints the names of what the open panel of the Zorvik with process id PID shows, one a
line, read over AT-SPI as a screen reader reads them; exits 1 when no panel shows.

Usage: panel_texts.py PID
"""
import os
import sys
import time

import pyatspi
from gi.repository import GLib

# The accessibility test's own reading of the tree: its walk and its "showing".
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "a11y"))
from tree import showing, walk  # noqa: E402


def panel(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except GLib.Error:
            continue
        for k in range(app.childCount):
            window = app.getChildAtIndex(k)
            if window is not None and window.name == "Zorvik" and showing(window):
                return window
    return None


def main():
    pid = int(sys.argv[1])
    end = time.time() + 10
    while time.time() < end:
        window = panel(pid)
        if window is not None:
            for node, _ in walk(window):
                if showing(node) and node.name:
                    print(node.name)
            return 0
        time.sleep(0.3)
    print(f"no open panel of {pid} in the accessibility tree", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
