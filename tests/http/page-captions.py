"""Loads a page in a running headless chromium through its DevTools protocol and prints the page's
caption each time it changes, with whether the page is still the one first loaded (no reload) and,
while the page is greyed, the line under it, until the caption EXPECTED_LAST is seen or the time is up.
A live reading's time that is not written as the reading files write their stamps is printed too.
    /usr/bin/python3 page-captions.py DEVTOOLS_PORT URL SECONDS EXPECTED_LAST
"""
import re
import sys
import time

from devtools import Tab

port, url, seconds, last = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
tab = Tab(port, timeout=5)

tab.call("Page.navigate", url=url)
deadline = time.monotonic() + seconds
mark_set = False
shown = None
while time.monotonic() < deadline:
    caption = tab.evaluate("document.readyState === 'complete' && document.getElementById('caption') ? "
                           "document.getElementById('caption').textContent : null")
    if caption is not None and not mark_set:
        # A page loaded again would lose this.
        tab.evaluate("window.korvelinFirstLoad = true")
        mark_set = True
    if caption and caption != shown:
        shown = caption
        same_page = tab.evaluate("window.korvelinFirstLoad === true")
        greyed = tab.evaluate("document.body.classList.contains('stale') ? document.getElementById('time').textContent : null")
        stamp = tab.evaluate("document.getElementById('time').textContent")
        odd_stamp = greyed is None and stamp and not re.fullmatch(r"\d\d\.\d\d\.\d{4}, \d\d:\d\d:\d\d", stamp)
        print(f"{caption}|{'same page' if same_page else 'reloaded'}" + (f"|greyed: {greyed}" if greyed is not None else "") +
              (f"|time: {stamp}" if odd_stamp else ""), flush=True)
        if caption == last:
            break
    time.sleep(0.1)
tab.close()
