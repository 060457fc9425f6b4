"""Opens URL in a running headless chromium through its DevTools protocol and prints what a script
of that page gets when it fetches PATH from its own origin: the status and the body, on one line.
    /usr/bin/python3 page-fetch.py DEVTOOLS_PORT URL PATH
"""
import json
import sys
import time
import urllib.request

import websocket

port, url, path = sys.argv[1], sys.argv[2], sys.argv[3]
new_tab = urllib.request.Request(f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")
target = json.load(urllib.request.urlopen(new_tab, timeout=5))
socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=10)
ids = iter(range(1, 1 << 30))


def call(method, **params):
    number = next(ids)
    socket.send(json.dumps({"id": number, "method": method, "params": params}))
    while True:
        message = json.loads(socket.recv())
        if message.get("id") == number:
            return message.get("result", {})


def evaluate(expression):
    result = call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
    return result.get("result", {}).get("value")


call("Page.navigate", url=url)
deadline = time.monotonic() + 10
while evaluate("document.readyState + ' ' + location.href") != f"complete {url}":
    if time.monotonic() > deadline:
        sys.exit(f"{url} did not load")
    time.sleep(0.1)
print(evaluate(f"fetch({json.dumps(path)}).then(r => r.text().then(t => r.status + ' ' + t.trim()))"
               ".catch(e => 'failed ' + e)"), flush=True)
socket.close()
