#!/usr/bin/python3
# Reads the program's windows through the accessibility bus (AT-SPI), as a screen reader does.
# Usage: atspiRead.py tree PID      every object of the program's shown windows: "role<TAB>name<TAB>description"
#        atspiRead.py focus PID     the object that has the keyboard focus: "role<TAB>name"
#        atspiRead.py window PID N  the description of the shown window named N
import sys

import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    sys.exit(f"no application of process {pid} on the accessibility bus")


def objects(node):
    for child in node:
        if child is None:
            continue
        yield child
        # A list's rows are its entries (folders, drives), not controls: the list itself is what is checked.
        if child.getRoleName() not in ("list", "table", "tree"):
            yield from objects(child)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def line(*fields):
    print("\t".join(str(f).replace("\t", " ").replace("\n", " ").replace("\r", "") for f in fields))


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    windows = [w for w in app if w is not None and showing(w)]
    if command == "tree":
        for window in windows:
            line(window.getRoleName(), window.name, window.description)
            for node in objects(window):
                line(node.getRoleName(), node.name, node.description)
    elif command == "focus":
        for window in windows:
            for node in [window, *objects(window)]:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    line(node.getRoleName(), node.name)
                    return
        sys.exit("nothing has the focus")
    elif command == "window":
        for window in windows:
            if window.name == sys.argv[3]:
                line(window.description)
                return
        sys.exit(f"no window {sys.argv[3]}")
    else:
        sys.exit(f"no command {command}")


main()
