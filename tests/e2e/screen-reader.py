#!/usr/bin/python3
"""Listens on the assistive-technology bus as a screen reader does, for SECONDS seconds, and writes
down what the Korvelin window tells it: "event ROLE NAME" for every name change of its objects as it
comes, then "shown ROLE NAME | DESCRIPTION" for each of its objects at the end. "listening" comes
first, once the listener is in place."""
import sys

import pyatspi
from gi.repository import GLib

APPLICATION = "Korvelin"


def ours(accessible):
    try:
        return accessible.getApplication().name == APPLICATION
    except Exception:  # an object that went away meanwhile
        return False


def heard(event):
    if ours(event.source):
        print(f"event {event.source.getRoleName()} {event.source.name}", flush=True)


def walk(accessible):
    for child in accessible:
        if child is None:
            continue
        print(f"shown {child.getRoleName()} {child.name} | {child.description}", flush=True)
        walk(child)


def finish():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == APPLICATION:
            walk(application)
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
GLib.timeout_add(int(float(sys.argv[1]) * 1000), finish)
print("listening", flush=True)
pyatspi.Registry.start()
