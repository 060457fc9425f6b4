"""Loads a page in a running headless chromium through its DevTools protocol and prints the page's
caption each time it changes, with whether the page is still the one first loaded (no reload) and,
while the page is greyed, the line under it, until the caption EXPECTED_LAST is seen or the time is up.
    /usr/bin/python3 page-captions.py DEVTOOLS_PORT URL SECONDS EXPECTED_LAST
"""
import json
import sys
import time
import urllib.request

import websocket

port, url, seconds, last = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
new_tab = urllib.request.Request(f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")
target = json.load(urllib.request.urlopen(new_tab, timeout=5))
socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=5)
ids = iter(range(1, 1 << 30))


def call(method, **params):
    number = next(ids)
    socket.send(json.dumps({"id": number, "method": method, "params": params}))
    while True:
        message = json.loads(socket.recv())
        if message.get("id") == number:
            return message.get("result", {})


def evaluate(expression):
    return call("Runtime.evaluate", expression=expression, returnByValue=True).get("result", {}).get("value")


call("Page.navigate", url=url)
deadline = time.monotonic() + seconds
mark_set = False
shown = None
while time.monotonic() < deadline:
    caption = evaluate("document.readyState === 'complete' && document.getElementById('caption') ? "
                       "document.getElementById('caption').textContent : null")
    if caption is not None and not mark_set:
        # A page loaded again would lose this.
        evaluate("window.korvelinFirstLoad = true")
        mark_set = True
    if caption and caption != shown:
        shown = caption
        same_page = evaluate("window.korvelinFirstLoad === true")
        greyed = evaluate("document.body.classList.contains('stale') ? document.getElementById('time').textContent : null")
        print(f"{caption}|{'same page' if same_page else 'reloaded'}" + (f"|greyed: {greyed}" if greyed is not None else ""),
              flush=True)
        if caption == last:
            break
    time.sleep(0.1)
socket.close()
