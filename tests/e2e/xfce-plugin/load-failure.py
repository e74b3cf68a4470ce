#!/usr/bin/python3
"""XFCE 4.20's question about a plugin it cannot load, as a screen reader finds it: a dialog of
xfce4-panel's whose text names the plugin ("Plugin "zorvik" could not be loaded, …") with the
buttons "Remove" and "Quit". Prints the text; with "remove", presses "Remove". Exits 1 with a
reason when there is no such dialog."""
import sys

import pyatspi

from tree import walk


def main():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "xfce4-panel":
            continue
        for window in app:
            try:
                nodes = list(walk(window))
                texts = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and n.name]
                buttons = {n.name: n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
            except Exception:
                continue
            if not any('Plugin "zorvik"' in t for t in texts) or "Remove" not in buttons:
                continue
            print(" | ".join(texts))
            if len(sys.argv) > 1 and sys.argv[1] == "remove":
                buttons["Remove"].queryAction().doAction(0)
            return
    sys.exit("FAIL: no question of xfce4-panel's about the plugin zorvik")


if __name__ == "__main__":
    main()
