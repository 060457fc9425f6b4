"""Opens URL in a running headless chromium through its DevTools protocol and prints what a script
of that page gets when it fetches PATH from its own origin: the status and the body, on one line.
    /usr/bin/python3 page-fetch.py DEVTOOLS_PORT URL PATH
"""
import json
import sys
import time

from devtools import Tab

port, url, path = sys.argv[1], sys.argv[2], sys.argv[3]
tab = Tab(port, timeout=10)

tab.call("Page.navigate", url=url)
deadline = time.monotonic() + 10
while tab.evaluate("document.readyState + ' ' + location.href") != f"complete {url}":
    if time.monotonic() > deadline:
        sys.exit(f"{url} did not load")
    time.sleep(0.1)
print(tab.evaluate(f"fetch({json.dumps(path)}).then(r => r.text().then(t => r.status + ' ' + t.trim()))"
                   ".catch(e => 'failed ' + e)", await_promise=True), flush=True)
tab.close()
