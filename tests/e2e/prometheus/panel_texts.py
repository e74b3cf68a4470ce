#!/usr/bin/python3
"""Prints the names of what the open panel of the Zorvik with process id PID shows, one a
line, read over AT-SPI as a screen reader reads them; exits 1 when no panel shows.

Usage: panel_texts.py PID
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False


def walk(node):
    try:
        count = node.childCount
    except GLib.Error:
        return
    yield node
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except GLib.Error:
            continue
        if child is not None:
            yield from walk(child)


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
            for node in walk(window):
                if showing(node) and node.name:
                    print(node.name)
            return 0
        time.sleep(0.3)
    print(f"no open panel of {pid} in the accessibility tree", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
