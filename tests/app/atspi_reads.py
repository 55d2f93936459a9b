#!/usr/bin/python3
"""Reads the running program through AT-SPI, as a screen reader does, and drives it by keys alone.

Checks that the status bar is named "Marvolent" at start and that after File > Connect, a data source
and Enter the picker's count label reads "Number of tables : N", N being the entries of its list.
Runs as the driver command of scripts/xvfb-run-program (DISPLAY, MARVOLENT_PID set)."""
import os
import re
import subprocess
import sys
import time

import pyatspi


def nodes(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == int(os.environ["MARVOLENT_PID"]):
            return app
    return None


def wait_for(what, find, seconds=20):
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        try:
            app = program()
            last = find(app) if app is not None else None
        except Exception as error:  # the tree changes under us while windows open
            last = None
            print(f"  (retrying: {error})", file=sys.stderr)
        if last:
            return last
        time.sleep(0.2)
    sys.exit(f"FAIL: {what} not found through AT-SPI within {seconds} s")


def named(role, pattern):
    def find(app):
        for node in nodes(app):
            if node.getRole() == role and re.fullmatch(pattern, node.name or ""):
                return node
        return None
    return find


def keys(*sequence):
    for key in sequence:
        subprocess.run(["xdotool", *key.split()], check=True)
        time.sleep(0.4)


status = wait_for('the status bar "Marvolent"', named(pyatspi.ROLE_STATUS_BAR, "Marvolent"))
print(f"status bar: {status.name!r}")

keys("key alt+f", "key c")
wait_for("the connect dialog's list", named(pyatspi.ROLE_LIST, "Select Data Source Name"))
keys("type M", "key Return")

label = wait_for('the label "Number of tables : N"', named(pyatspi.ROLE_LABEL, r"Number of tables : \d+"))
listed = wait_for("the list of tables", named(pyatspi.ROLE_LIST, "List of tables :"))
shown = int(label.name.rsplit(" ", 1)[1])
if shown != listed.childCount or shown == 0:
    sys.exit(f"FAIL: the label reads {label.name!r} but the list holds {listed.childCount} tables")
print(f"count label: {label.name!r}, list entries: {listed.childCount}")
print("PASS")
