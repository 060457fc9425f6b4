"""Drives the page's spans in a running headless chromium through its DevTools protocol, against a
korvelind that read the history generated_history.py made at NOW and reads nothing itself. In a wide
window each span link draws from now less the span to now: time labels in the local zone's Russian
dates, temperature labels, the gap, the lowest, highest and mean reading; an hour without readings
says so. On a phone every span has at least three time labels, none overlapping, nothing scrolls
sideways and the caption stays on one line. Prints how long the 30-day and the 400-day spans took
from asking to drawn.
    /usr/bin/python3 page-spans.py DEVTOOLS_PORT URL NOW
"""
import json
import re
import sys
import time
import urllib.request

import generated_history
from devtools import Tab

port, url, now = sys.argv[1], sys.argv[2], int(sys.argv[3])
tab = Tab(port, timeout=20)
failures = []

# ICU's short Russian months, as the page shows them without their dot.
MONTHS = ["янв", "февр", "мар", "апр", "мая", "июн", "июл", "авг", "сент", "окт", "нояб", "дек"]

# Spans the page has no link to, labelled with months.
BY_MONTH = ["#365d", "#400d"]

# What the chart drew, from its attributes and texts.
DRAWN = """(() => {
  const svg = document.getElementById('span-chart');
  if (!svg.dataset.to || document.getElementById('span').hidden) return null;
  const box = (e) => { const b = e.getBBox(); return [b.x, b.x + b.width]; };
  return JSON.stringify({
    from: +svg.dataset.from, to: +svg.dataset.to, bucket: +svg.dataset.bucket, took: +svg.dataset.tookMs,
    width: svg.viewBox.baseVal.width,
    current: document.querySelector('#spans a[aria-current]')?.getAttribute('href'),
    times: [...svg.querySelectorAll('.time-axis text')].map((e) => [+e.dataset.t, e.textContent, box(e)]),
    values: [...svg.querySelectorAll('.value-axis text')].map((e) => [+e.dataset.v, e.textContent]),
    gaps: [...svg.querySelectorAll('rect.gap')].map((e) => [+e.dataset.from, +e.dataset.to]),
    gapTexts: [...svg.querySelectorAll('.gap-text')].map((e) => e.textContent),
    path: svg.querySelector('.span-line')?.getAttribute('d') || '',
    stats: document.getElementById('span-stats').textContent,
  });
})()"""


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def wait_for(expression, seconds, what, await_promise=False):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = tab.evaluate(expression, await_promise)
        if value:
            return value
        time.sleep(0.05)
    sys.exit(f"{what}: not within {seconds} s")


def choose(hash_):
    """The span shown after following a link to it (or setting the address for a span without one)."""
    tab.evaluate("delete document.getElementById('span-chart').dataset.to")
    link = f"document.querySelector('#spans a[href=\"{hash_}\"]')"
    if not tab.evaluate(f"!!{link}"):
        check(hash_ in BY_MONTH, f"no link to {hash_}")
        tab.evaluate(f"location.hash = '{hash_}'")
    else:
        tab.evaluate(f"{link}.click()")
    return json.loads(wait_for(DRAWN, 10, f"{hash_} was not drawn"))


def served(start, end):
    with urllib.request.urlopen(f"{url}api/history?from={start}&to={end}", timeout=10) as answer:
        return json.load(answer)


def charted(text):
    """A line's reading as the program charts it: cut to tenths."""
    whole, hundredths = text.lstrip("-").split(".")
    value = int(whole) + int(hundredths) // 10 / 10
    return -value if text.startswith("-") else value


def number_after(label, text):
    match = re.search(label + r" (-?\d+\.\d+)°C", text)
    return float(match.group(1)) if match else None


def check_time_labels(name, drawn):
    """Labels a day or more apart are dates; closer ones the time, with the date where a day begins."""
    times = drawn["times"]
    if not check(len(times) >= 2, f"{name}: time labels {times}"):
        return
    by_day = times[1][0] - times[0][0] >= 23 * 3600
    check(all(drawn["from"] <= t <= drawn["to"] for t, _, _ in times) and times == sorted(times),
          f"{name}: time labels outside the span or out of order: {times}")
    for i, (t, text, _) in enumerate(times):
        local = time.localtime(t)
        day = f"{local.tm_mday} {MONTHS[local.tm_mon - 1]}"
        clock = f"{local.tm_hour:02d}:{local.tm_min:02d}"
        if by_day:
            expected = {day} if clock == "00:00" else set()
        elif i == 0 or time.localtime(times[i - 1][0]).tm_yday != local.tm_yday:
            expected = {day} if clock == "00:00" else {day + " " + clock}
        else:
            expected = {clock}
        check(text in expected, f"{name}: the label at {t} reads {text!r}, not one of {sorted(expected)}")
    check_time_labels_apart(name, drawn)


def check_time_labels_apart(name, drawn):
    times = drawn["times"]
    edges = [edge for _, _, edge in times]
    check(all(a[1] < b[0] for a, b in zip(edges, edges[1:])) and edges[0][0] >= 0 and edges[-1][1] <= drawn["width"],
          f"{name}: time labels overlap or leave the chart: {times}")


def check_value_labels(name, drawn, lowest, highest):
    values = drawn["values"]
    if not check(len(values) >= 3, f"{name}: temperature labels {values}"):
        return
    steps = {round(b[0] - a[0], 6) for a, b in zip(values, values[1:])}
    check(len(steps) == 1 and min(steps) > 0, f"{name}: temperature labels not evenly spaced: {values}")
    check(all(re.fullmatch(r"-?\d+(\.\d)?°C", text) and float(text[:-2]) == v for v, text in values),
          f"{name}: temperature labels {values}")
    step = min(steps)
    check(values[0][0] <= lowest + step and values[-1][0] >= highest - step,
          f"{name}: temperature labels {values} do not cover {lowest} to {highest}")


readings = generated_history.readings(now)
gap_before, gap_after = generated_history.gap(now)
last = readings[-1][0]

tab.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
tab.call("Page.navigate", url=url)
wait_for("document.readyState === 'complete' && document.getElementById('caption')?.textContent", 10,
         "the page did not load")
wait_for("fetch('/api/history?from=0').then(r => r.json()).then(a => !a.loading)", 20, "the history was not read",
         await_promise=True)

# Span link, its seconds, whether it holds the day without lines.
SPANS = [("#1h", 3600, False), ("#24h", 86400, False), ("#7d", 7 * 86400, True), ("#30d", 30 * 86400, True)]
took = {}
for name, seconds, holds_gap in SPANS:
    asked = int(time.time())
    drawn = choose(name)
    took[name] = drawn["took"]
    check(drawn["current"] == name, f"{name}: the link marked as chosen is {drawn['current']}")
    check(drawn["to"] - drawn["from"] == seconds and asked - 5 <= drawn["to"] <= time.time() + 1,
          f"{name}: drawn from {drawn['from']} to {drawn['to']}, asked at {asked}")
    check_time_labels(name, drawn)
    inside = [charted(text) for t, text in readings if drawn["from"] <= t <= drawn["to"]]
    if not inside:
        check(drawn["stats"] == "нет показаний" and drawn["gaps"] == [[drawn["from"], drawn["to"]]] and
              drawn["gapTexts"] == ["нет показаний"] and drawn["path"] == "" and drawn["values"] == [],
              f"{name}: a span without readings drawn as {drawn}")
        continue
    check_value_labels(name, drawn, min(inside), max(inside))
    points = served(drawn["from"], drawn["to"])["points"]
    mean = sum(v for _, v in points) / len(points)
    check(number_after("мин", drawn["stats"]) == min(inside) and number_after("макс", drawn["stats"]) == max(inside) and
          abs(number_after("среднее", drawn["stats"]) - mean) <= 0.005,
          f"{name}: {drawn['stats']!r} for lowest {min(inside)}, highest {max(inside)}, mean {mean:.3f}")
    check([last, drawn["to"]] in drawn["gaps"], f"{name}: no gap from the last line at {last}: {drawn['gaps']}")
    inner = [g for g in drawn["gaps"] if drawn["from"] < g[0] and g[1] < drawn["to"]]
    if holds_gap:
        # Thinned, the readings next to the gap are those their buckets kept.
        slack = 2 * drawn["bucket"]
        check(len(inner) == 1 and gap_before - slack <= inner[0][0] <= gap_before and
              gap_after <= inner[0][1] <= gap_after + slack,
              f"{name}: gaps {drawn['gaps']}, the day without lines is {gap_before} to {gap_after}")
    else:
        check(inner == [], f"{name}: gaps where there were readings: {drawn['gaps']}")
    check(drawn["path"].count("M") == len(inner) + 1, f"{name}: the line is {drawn['path'].count('M')} pieces for gaps {inner}")

took["#400d"] = choose("#400d")["took"]
print(f"asked to drawn: 30 days {took['#30d']:.0f} ms, 400 days {took['#400d']:.0f} ms", flush=True)
check(took["#30d"] < 5000 and took["#400d"] < 5000, f"spans drawn too slowly: {took}")

tab.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)
PHONE = """JSON.stringify({
  wide: document.documentElement.scrollWidth, inner: innerWidth,
  captionLines: (() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('caption'));
                         return new Set([...r.getClientRects()].map((b) => Math.round(b.top))).size; })(),
  caption: document.getElementById('caption').textContent,
  linkLines: [...document.querySelectorAll('#spans a')].map((a) => a.getClientRects().length),
})"""
# Every span keeps a few labels at a phone's width, a year's too (its six-month step gives two).
for name in ["#", "#1h", "#24h", "#7d", "#30d", *BY_MONTH]:
    if name == "#":
        tab.evaluate("document.querySelector('#spans a[href=\"#\"]').click()")
        wait_for("!document.getElementById('live').hidden", 5, "the live chart was not shown again")
    else:
        drawn = choose(name)
        if check(len(drawn["times"]) >= 3, f"phone {name}: only the time labels {drawn['times']}"):
            (check_time_labels_apart if name in BY_MONTH else check_time_labels)("phone " + name, drawn)
    phone = json.loads(tab.evaluate(PHONE))
    check(phone["wide"] <= phone["inner"] and phone["captionLines"] == 1 and set(phone["linkLines"]) == {1},
          f"phone {name}: {phone}")

tab.close()
for failure in failures:
    print(failure, flush=True)
sys.exit(1 if failures else 0)
