#!/usr/bin/python3
"""Finds the XFCE panel plugin's title in the accessibility tree, as a screen reader does:
a push button, focusable, named with the plain title ("CPU 12%   GPU —   ОЗУ 40%   SSD 63%"),
with an action. Prints its name, states and actions; exits 1 with a reason when it is not
there. With "press", presses it by its first action (what Enter does on it)."""
import re
import sys

import pyatspi

from tree import walk

TITLE = re.compile(r"^CPU \S+ +GPU \S+ +ОЗУ \S+ +SSD \S+$")


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for node in walk(app):
            try:
                name, role = node.name or "", node.getRole()
            except Exception:
                continue
            if role != pyatspi.ROLE_PUSH_BUTTON or not TITLE.match(name):
                continue
            states = node.getState()
            action = node.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
            print(f"{app.name}: push button {name!r}, focusable "
                  f"{states.contains(pyatspi.STATE_FOCUSABLE)}, actions {actions}")
            if not states.contains(pyatspi.STATE_FOCUSABLE):
                sys.exit("FAIL: the title's button is not focusable")
            if not actions:
                sys.exit("FAIL: the title's button has no action")
            if len(sys.argv) > 1 and sys.argv[1] == "press":
                action.doAction(0)
            return
    sys.exit("FAIL: no push button named with the title in the accessibility tree")


if __name__ == "__main__":
    main()
