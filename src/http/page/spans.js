"use strict";
// The history over a span: the address's "#1h", "#24h", "#7d", "#30d" (any "#Nh" or "#Nd") asks the
// program for the readings from then to now and draws them on axes in the browser's local time, with
// a break wherever nothing was read, and the span's lowest, highest and mean reading. Without a span
// the page shows the live chart. The chart tells a test what it drew in its data- attributes.

const svgNs = "http://www.w3.org/2000/svg";
const plotMargin = { left: 58, right: 14, top: 12, bottom: 28 };

const dayFormat = new Intl.DateTimeFormat("ru-RU", { day: "numeric", month: "short" });
const monthFormat = new Intl.DateTimeFormat("ru-RU", { month: "short" });
const clockFormat = new Intl.DateTimeFormat("ru-RU", { hour: "2-digit", minute: "2-digit" });

// What the page shows now: the span asked for, the answer drawn, the next refresh, and a number that
// tells an answer to a span no longer chosen from the current one.
const spanView = { shown: null, timer: null, asked: 0 };

function spanSeconds(hash) {
  const match = /^#([1-9]\d*)(h|d)$/.exec(hash);
  return match ? Number(match[1]) * (match[2] === "h" ? 3600 : 86400) : 0;
}

// "3 янв", "14:00", "янв 2027": ICU's abbreviations without their dot, short enough for an axis.
function dayText(date) {
  return dayFormat.format(date).replace(".", "");
}

function monthText(date) {
  return monthFormat.format(date).replace(".", "") + " " + date.getFullYear();
}

function clockText(date, previousDay) {
  if (date.toDateString() === previousDay) {
    return clockFormat.format(date);
  }
  return date.getHours() === 0 && date.getMinutes() === 0 ? dayText(date) : dayText(date) + " " + clockFormat.format(date);
}

// The time axis' steps, shortest first. Each moves a local date by its own fields, so that ticks stay
// on whole local hours and midnights when summer time begins or ends within the span.
function minutesStep(count) {
  return {
    seconds: count * 60,
    floor: (date) => date.setMinutes(Math.floor(date.getMinutes() / count) * count, 0, 0),
    next: (date) => date.setMinutes(date.getMinutes() + count),
    text: clockText,
  };
}

function hoursStep(count) {
  return {
    seconds: count * 3600,
    floor: (date) => date.setHours(Math.floor(date.getHours() / count) * count, 0, 0, 0),
    next: (date) => date.setHours(date.getHours() + count),
    text: clockText,
  };
}

function daysStep(count) {
  return {
    seconds: count * 86400,
    floor: (date) => date.setHours(0, 0, 0, 0),
    next: (date) => date.setDate(date.getDate() + count),
    text: dayText,
  };
}

function monthsStep(count) {
  return {
    seconds: count * 30 * 86400,
    floor: (date) => {
      date.setHours(0, 0, 0, 0);
      date.setMonth(Math.floor(date.getMonth() / count) * count, 1);
    },
    next: (date) => date.setMonth(date.getMonth() + count),
    text: monthText,
  };
}

const timeSteps = [
  minutesStep(10), minutesStep(15), minutesStep(30), hoursStep(1), hoursStep(2), hoursStep(3), hoursStep(6),
  hoursStep(12), daysStep(1), daysStep(2), daysStep(5), daysStep(7), monthsStep(1), monthsStep(3), monthsStep(6),
];

// Only ever fallbacks for a narrow chart, so that a wide chart keeps the steps it has always had.
const fallbackSteps = [daysStep(3), daysStep(14), monthsStep(4)];

// Ticks from `from` to `to` (seconds since 1970), each {t, text}: at most `most` of them, unless that
// leaves fewer than three labels (on a narrow chart, a month's span gets one month label, a year's two
// half-year labels). Then finer steps are tried, coarsest first, as long as `fit(ticks)` says their
// labels stand apart.
function timeTicks(from, to, most, fit) {
  const chosen = timeSteps.find((s) => (to - from) / s.seconds <= most) || timeSteps[timeSteps.length - 1];
  let ticks = stepTicks(chosen, from, to);
  const finer = [...fallbackSteps, ...timeSteps].filter((s) => s.seconds < chosen.seconds);
  finer.sort((a, b) => b.seconds - a.seconds);
  for (const step of finer) {
    if (ticks.length >= 3) {
      break;
    }
    const denser = stepTicks(step, from, to);
    if (!fit(denser)) {
      break;
    }
    if (denser.length > ticks.length) {
      ticks = denser;
    }
  }
  return ticks;
}

function stepTicks(step, from, to) {
  const date = new Date(from * 1000);
  step.floor(date);
  while (date.getTime() < from * 1000) {
    step.next(date);
  }
  const ticks = [];
  let previousDay = null;
  while (date.getTime() <= to * 1000) {
    ticks.push({ t: date.getTime() / 1000, text: step.text(date, previousDay) });
    previousDay = date.toDateString();
    step.next(date);
  }
  return ticks;
}

const valueSteps = [0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50];

// The temperature axis: the drawn range around the readings and its ticks, {v, text}, at most `most`.
function valueAxis(lowest, highest, most) {
  const middle = (lowest + highest) / 2;
  const half = Math.max((highest - lowest) * 0.55, 0.5);
  const low = middle - half;
  const high = middle + half;
  const step = valueSteps.find((s) => (high - low) / s <= most) || valueSteps[valueSteps.length - 1];
  const ticks = [];
  for (let n = Math.ceil(low / step); n * step <= high; ++n) {
    const value = Number((n * step).toFixed(1));
    ticks.push({ v: value, text: value.toFixed(step < 1 ? 1 : 0) + "°C" });
  }
  return { low, high, ticks };
}

// Where the line breaks: between readings farther apart than two buckets when the span was thinned (a
// bucket's lowest and highest stand at their own times, so readings of neighbouring buckets may lie
// almost two buckets apart), else farther than three times the usual distance between readings. The
// span's start and end count as readings, so that a span read only in part says so.
function gapsOf(points, bucket, from, to) {
  let limit = 2 * bucket;
  if (bucket === 0) {
    const distances = [];
    for (let i = 1; i < points.length; ++i) {
      distances.push(points[i][0] - points[i - 1][0]);
    }
    distances.sort((a, b) => a - b);
    limit = Math.max(3 * (distances[Math.floor(distances.length * 0.9)] || 0), 120);
  }
  const instants = [from, ...points.map((p) => p[0]), to];
  const gaps = [];
  for (let i = 1; i < instants.length; ++i) {
    if (instants[i] - instants[i - 1] > limit || points.length === 0) {
      gaps.push([instants[i - 1], instants[i]]);
    }
  }
  return gaps;
}

// The mean is over the points as served: where the span was thinned, each bucket gives only its
// lowest and highest reading, so extremes weigh more in it than they did among the readings.
function statsOf(points) {
  let lowest = Infinity;
  let highest = -Infinity;
  let sum = 0;
  for (const point of points) {
    lowest = Math.min(lowest, point[1]);
    highest = Math.max(highest, point[1]);
    sum += point[1];
  }
  return { lowest, highest, mean: sum / points.length };
}

function svgElement(parent, name, attributes, text) {
  const element = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) {
    element.setAttribute(key, value);
  }
  if (text !== undefined) {
    element.textContent = text;
  }
  parent.appendChild(element);
  return element;
}

// A label at either end is moved inwards rather than cut by the chart's edge. Gives the room it takes.
function placeTimeLabel(label, at, width) {
  const half = label.getComputedTextLength() / 2 + 2;
  const middle = Math.min(Math.max(at, half), width - half);
  label.setAttribute("x", middle);
  return [middle - half, middle + half];
}

// Whether the ticks' labels, placed as drawn, keep a clear space between each other.
function timeLabelsFit(axis, ticks, x, width) {
  const probe = svgElement(axis, "text", {});
  let fit = true;
  let previousEnd = -Infinity;
  for (const tick of ticks) {
    probe.textContent = tick.text;
    const [start, end] = placeTimeLabel(probe, x(tick.t), width);
    fit = fit && start >= previousEnd + 8;
    previousEnd = end;
  }
  probe.remove();
  return fit;
}

function showStats(points, loading) {
  const stats = document.getElementById("span-stats");
  stats.replaceChildren();
  const items = [];
  if (points.length === 0) {
    items.push("нет показаний");
  } else {
    const { lowest, highest, mean } = statsOf(points);
    // Readings are served in tenths, as the window charts them; a mean of many falls between them.
    items.push("мин " + lowest.toFixed(1) + "°C", "макс " + highest.toFixed(1) + "°C", "среднее " + mean.toFixed(2) + "°C");
  }
  if (loading) {
    items.push("история ещё читается");
  }
  for (const item of items) {
    if (stats.firstChild) {
      stats.append(" · ");
    }
    const element = document.createElement("span");
    element.textContent = item;
    stats.appendChild(element);
  }
}

function drawSpan({ answer, from, to }) {
  const svg = document.getElementById("span-chart");
  const width = Math.max(svg.clientWidth, 200);
  const height = Math.max(svg.clientHeight, 120);
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.replaceChildren();
  const left = plotMargin.left;
  const right = width - plotMargin.right;
  const top = plotMargin.top;
  const bottom = height - plotMargin.bottom;
  const x = (t) => left + ((t - from) / (to - from)) * (right - left);
  const points = answer.points;

  const gaps = gapsOf(points, answer.bucket, from, to);
  for (const [start, end] of gaps) {
    svgElement(svg, "rect", { class: "gap", x: x(start), y: top, width: x(end) - x(start), height: bottom - top,
                              "data-from": start, "data-to": end });
    if (x(end) - x(start) > 100) {
      svgElement(svg, "text", { class: "gap-text", x: (x(start) + x(end)) / 2, y: (top + bottom) / 2 }, "нет показаний");
    }
  }

  const timeAxis = svgElement(svg, "g", { class: "axis time-axis" });
  const fit = (ticks) => timeLabelsFit(timeAxis, ticks, x, width);
  for (const tick of timeTicks(from, to, Math.max(2, Math.floor((right - left) / 70)), fit)) {
    svgElement(timeAxis, "line", { class: "grid", x1: x(tick.t), x2: x(tick.t), y1: top, y2: bottom });
    const label = svgElement(timeAxis, "text", { y: bottom + 18, "data-t": tick.t }, tick.text);
    placeTimeLabel(label, x(tick.t), width);
  }

  if (points.length > 0) {
    const { lowest, highest } = statsOf(points);
    const axis = valueAxis(lowest, highest, Math.max(2, Math.floor((bottom - top) / 36)));
    const y = (v) => bottom - ((v - axis.low) / (axis.high - axis.low)) * (bottom - top);
    const valueAxisGroup = svgElement(svg, "g", { class: "axis value-axis" });
    for (const tick of axis.ticks) {
      svgElement(valueAxisGroup, "line", { class: "grid", x1: left, x2: right, y1: y(tick.v), y2: y(tick.v) });
      svgElement(valueAxisGroup, "text", { x: left - 6, y: y(tick.v) + 4, "data-v": tick.v }, tick.text);
    }
    const breaks = new Set(gaps.map((gap) => gap[1]));
    let path = "";
    for (const [t, v] of points) {
      path += (path === "" || breaks.has(t) ? "M" : "L") + x(t).toFixed(1) + "," + y(v).toFixed(1);
    }
    svgElement(svg, "path", { class: "span-line", d: path });
  }
  svgElement(svg, "rect", { class: "frame", x: left, y: top, width: right - left, height: bottom - top });

  Object.assign(svg.dataset, { from, to, bucket: answer.bucket, points: points.length, gaps: gaps.length });
  showStats(points, answer.loading);
}

function refreshAfter(seconds) {
  return Math.min(60, Math.max(10, seconds / 360)) * 1000;
}

async function showSpan() {
  const seconds = spanSeconds(location.hash);
  document.getElementById("live").hidden = seconds > 0;
  document.getElementById("span").hidden = seconds === 0;
  for (const link of document.querySelectorAll("#spans a")) {
    if (link.getAttribute("href") === (seconds > 0 ? location.hash : "#")) {
      link.setAttribute("aria-current", "page");
    } else {
      link.removeAttribute("aria-current");
    }
  }
  clearTimeout(spanView.timer);
  const asked = ++spanView.asked;
  spanView.shown = null;
  if (seconds === 0) {
    return;
  }
  const svg = document.getElementById("span-chart");
  const started = performance.now();
  const to = Math.floor(Date.now() / 1000);
  const from = to - seconds;
  let again = refreshAfter(seconds);
  try {
    const answer = await fetchJson("/api/history?from=" + from + "&to=" + to);
    if (asked !== spanView.asked) {
      return;
    }
    spanView.shown = { answer, from, to };
    drawSpan(spanView.shown);
    svg.dataset.tookMs = (performance.now() - started).toFixed(1);
    if (answer.loading) {
      again = 1000;
    }
  } catch (error) {
    if (asked !== spanView.asked) {
      return;
    }
    show("span-stats", "история недоступна");
    again = 5000;
  }
  spanView.timer = setTimeout(showSpan, again);
}

window.addEventListener("hashchange", showSpan);
window.addEventListener("resize", () => spanView.shown && drawSpan(spanView.shown));
showSpan();
