#!/usr/bin/python3
"""An assistive client for the viewer's window test: run inside a private
session bus (dbus-run-session) on the test's X display, it starts the
accessibility bus with its registry, starts the viewer on a PDF, reads the
viewer's toolbar, page thumbnails and document node over AT-SPI, presses
"Next page" through AT-SPI and reads the document node again. It prints what
it saw as one JSON object.

Usage: access_client.py VIEWER PDF
"""

import json
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
LIMIT = 20.0  # seconds for the viewer to show its document and answer


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def wait_for(probe):
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    return None


def viewer_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            # Read the tree afresh each time: the window changes under us.
            app.set_cache_mask(Atspi.Cache.NONE)
            app.clear_cache()
            return app
    return None


def document_value(app):
    node = find(app, "document text", "PDF document")
    return node.description if node is not None else None


def main():
    viewer, pdf = sys.argv[1], sys.argv[2]
    bus = subprocess.Popen([LAUNCHER, "--launch-immediately"])
    log = tempfile.TemporaryFile()
    shown = subprocess.Popen([viewer, pdf], stdout=log, stderr=subprocess.STDOUT)
    result = {}
    try:
        # The thumbnails are listed once the document is shown.
        app = wait_for(lambda: (a := viewer_app(shown.pid)) and find(a, "list", "Pages") and a)
        if app is None:
            result["error"] = "the viewer's page list never appeared over AT-SPI"
            result["viewer_exit"] = shown.poll()
            log.seek(0)
            result["viewer_log"] = log.read().decode(errors="replace")[-2000:]
            found = viewer_app(shown.pid)
            result["seen"] = [f"{n.getRoleName()}: {n.name}" for n in walk(found)][:40] if found else None
            return result
        toolbar = find(app, "tool bar", "Document tools")
        result["toolbar"] = [toolbar.getChildAtIndex(i).name for i in range(toolbar.childCount)]
        pages = find(app, "list", "Pages")
        result["pages"] = [pages.getChildAtIndex(i).name for i in range(pages.childCount)]
        result["before"] = document_value(app)
        button = find(app, "push button", "Next page")
        action = button.queryAction()
        result["actions"] = [action.getName(i) for i in range(action.nActions)]
        action.doAction(0)
        moved = wait_for(lambda: (a := viewer_app(shown.pid)) and
                         (document_value(a) or "").startswith("Page 2 ") and a)
        result["after"] = document_value(moved or viewer_app(shown.pid))
        return result
    finally:
        shown.terminate()
        shown.wait(10)
        bus.terminate()
        bus.wait(10)


if __name__ == "__main__":
    print(json.dumps(main()))
