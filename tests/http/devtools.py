"""A new tab of a running headless chromium, driven through its DevTools protocol."""
import json
import urllib.request

import websocket


class Tab:
    def __init__(self, port, timeout):
        request = urllib.request.Request(f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")
        target = json.load(urllib.request.urlopen(request, timeout=5))
        self._socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=timeout)
        self._ids = iter(range(1, 1 << 30))

    def call(self, method, **params):
        """Sends one command and returns its result; the events between are not asked for."""
        number = next(self._ids)
        self._socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(self._socket.recv())
            if message.get("id") == number:
                return message.get("result", {})

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        return result.get("result", {}).get("value")

    def close(self):
        self._socket.close()
