"""Loads URL in a running headless chromium through its DevTools protocol at WIDTH x HEIGHT (a phone's
screen when WIDTH is below 600), waits until its span is drawn or its live chart has points, and
writes a PNG of what is shown to PATH.
    /usr/bin/python3 page-picture.py DEVTOOLS_PORT URL WIDTH HEIGHT PATH
"""
import base64
import sys
import time

from devtools import Tab

port, url, width, height, path = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
tab = Tab(port, timeout=20)
tab.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=width < 600)
tab.call("Page.navigate", url=url)
DRAWN = """document.readyState === 'complete' && !!document.getElementById('caption')?.textContent &&
  (document.getElementById('span').hidden ? !!document.getElementById('line').getAttribute('points')
                                          : !!document.getElementById('span-chart').dataset.to)"""
deadline = time.monotonic() + 20
while not tab.evaluate(DRAWN):
    if time.monotonic() > deadline:
        sys.exit(f"{url} was not drawn")
    time.sleep(0.1)
picture = tab.call("Page.captureScreenshot", format="png")
with open(path, "wb") as file:
    file.write(base64.b64decode(picture["data"]))
tab.close()
