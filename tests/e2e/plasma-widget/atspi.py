#!/usr/bin/python3
# What a screen reader sees, for the Plasma widget's test: `atspi.py find NAME [ROLE]` prints
# "X Y W H STATE" (screen coordinates; STATE on or off for checked) of the first showing
# accessible named NAME (and of role ROLE), in any application; exit 1 when there is none.
# `atspi.py match PATTERN [ROLE]` the same for a name that the regular expression matches.
# `atspi.py names APP [all]` prints the roles and names of APP's showing (or all) accessibles.
# `atspi.py press NAME [ROLE]` does the first action of that accessible, as a screen reader
# does (in a Wayland session, where a window's accessibles have no place on the screen).
import re
import sys

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


# Roles by their names as at-spi 2.46 gives them (2.56 calls a push button "button").
NAMES = {pyatspi.ROLE_PUSH_BUTTON: 'push button'}


def role_name(node):
    return NAMES.get(node.getRole(), node.getRoleName())


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def main():
    desk = pyatspi.Registry.getDesktop(0)
    apps = [desk.getChildAtIndex(i) for i in range(desk.childCount)]
    if sys.argv[1] == 'names':
        for app in apps:
            if app is not None and app.name == sys.argv[2]:
                for node in walk(app):
                    if node.name and (showing(node) or len(sys.argv) > 3):
                        print(role_name(node), node.name, sep='\t')
        return 0
    name, role = sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None
    same = (lambda text: re.fullmatch(name, text or '')) if sys.argv[1] == 'match' else (lambda text: text == name)
    for app in apps:
        for node in walk(app):
            try:
                if not same(node.name) or (role and role_name(node) != role) or not showing(node):
                    continue
                if sys.argv[1] == 'press':
                    node.queryAction().doAction(0)
                    return 0
                e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if e.width <= 0 or e.height <= 0:
                    continue
                checked = node.getState().contains(pyatspi.STATE_CHECKED)
                print(e.x, e.y, e.width, e.height, 'on' if checked else 'off')
                return 0
            except Exception:
                continue
    return 1


sys.exit(main())
