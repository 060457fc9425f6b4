"""Loads the page in a running headless chromium through its DevTools protocol and waits until the
chart's points the page holds are the SERIES_COUNT newest readings of korvelin-history-server, every
one in its place, the newest numbered at least AT_LEAST; prints what the page held each second.
    /usr/bin/python3 page-history.py DEVTOOLS_PORT URL SECONDS SERIES_COUNT AT_LEAST
"""
import json
import sys
import time

from devtools import Tab

port, url, seconds, series, at_least = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
tab = Tab(port, timeout=10)

# How many points the chart draws, and what the page holds: whether point i is reading first + i.
HELD = """JSON.stringify(Object.assign(
  {drawn: (document.getElementById('line')?.getAttribute('points') || '').split(' ').filter(Boolean).length},
  typeof history === 'object' && history.points ? {
    first: history.first, last: history.last, count: history.points.length,
    right: history.points.every((p, i) => p[0] === 1236233223 + 2 * (history.first + i) &&
                                          p[1] === ((history.first + i) % 1000) / 10)} : {}))"""

tab.call("Page.navigate", url=url)
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    time.sleep(1)
    held = json.loads(tab.evaluate(HELD))
    print(held, flush=True)
    if (held["drawn"] == series and held.get("right") and held.get("count") == series and
            held["last"] == held["first"] + series - 1 and held["last"] >= at_least):
        sys.exit(0)
tab.close()
sys.exit(1)
