"""Loads a page in a running headless chromium through its DevTools protocol and prints the page's
title once it is EXPECTED, or the last one seen when the time is up.
    /usr/bin/python3 page-title.py DEVTOOLS_PORT URL SECONDS EXPECTED
"""
import sys
import time

from devtools import Tab

port, url, seconds, expected = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
tab = Tab(port, timeout=5)
tab.call("Page.navigate", url=url)
deadline = time.monotonic() + seconds
title = None
while time.monotonic() < deadline:
    title = tab.evaluate("document.title")
    if title == expected:
        break
    time.sleep(0.1)
print(title, flush=True)
tab.close()
