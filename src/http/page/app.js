"use strict";
// Polls the program every second and shows what its window shows: the caption, the device, and the
// chart of the last readings. No reload: the same page follows every new reading. A stale reading is
// greyed, with "нет данных" and its age, where the window keeps showing it.

const chartWidth = 600;
const chartHeight = 240;

function show(id, text) {
  document.getElementById(id).textContent = text;
}

// "5 с", "2 мин 5 с", "1 ч 2 мин".
function ageText(seconds) {
  if (seconds < 60) {
    return seconds + " с";
  }
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) {
    return minutes + " мин " + (seconds % 60) + " с";
  }
  return Math.floor(minutes / 60) + " ч " + (minutes % 60) + " мин";
}

function showReading(reading) {
  show("caption", reading.caption);
  document.title = (reading.name ? "Korvelin " + reading.name : "Korvelin") + ": " + reading.caption;
  const sensor = reading.sensor;
  show("sensor", sensor ? sensor.vendor + " " + sensor.product + " (" + sensor.vendor_id + ":" + sensor.product_id + ")" : "");
  if (reading.stale) {
    show("time", "последнее показание " + ageText(reading.age) + " назад");
  } else {
    show("time", reading.time ? new Date(reading.time).toLocaleString("ru-RU") : "");
  }
  document.body.classList.toggle("stale", reading.stale);
}

function showHistory(points) {
  const line = document.getElementById("line");
  if (points.length === 0) {
    line.setAttribute("points", "");
    show("range", "");
    return;
  }
  // A loop, not Math.min(...values): a long chart has more points than a call takes arguments.
  let lowest = Infinity;
  let highest = -Infinity;
  for (const point of points) {
    lowest = Math.min(lowest, point[1]);
    highest = Math.max(highest, point[1]);
  }
  let low = lowest;
  let high = highest;
  if (high - low < 1) {
    low -= 0.5;
    high += 0.5;
  }
  const first = points[0][0];
  const span = Math.max(points[points.length - 1][0] - first, 1);
  line.setAttribute("points", points.map((p) => {
    const x = ((p[0] - first) / span) * chartWidth;
    const y = chartHeight - ((p[1] - low) / (high - low)) * chartHeight;
    return x.toFixed(1) + "," + y.toFixed(1);
  }).join(" "));
  show("range", lowest + " … " + highest + " °C");
}

async function fetchJson(path) {
  const answer = await fetch(path, { cache: "no-store" });
  if (!answer.ok) {
    throw new Error(path + ": " + answer.status);
  }
  return answer.json();
}

// The chart's points as the page holds them, numbered as the service numbers them: first the oldest,
// last the newest. The service answers a bounded page at a time, so the page asks only for the points
// after its newest, page after page until it has them all.
const history = { points: [], first: 1, last: 0 };

async function fetchHistory() {
  for (;;) {
    const answer = await fetchJson("/api/history?after=" + history.last);
    const from = answer.last - answer.points.length + 1;
    if ((answer.points.length > 0 && from !== history.last + 1) || answer.last < history.last) {
      // Not the points after ours: the service started again, or ours were dropped while the page was away.
      history.points = [];
      history.first = from;
    }
    for (const point of answer.points) {
      history.points.push(point);
    }
    history.last = answer.last;
    if (answer.oldest > history.first) {
      history.points.splice(0, answer.oldest - history.first);
      history.first = answer.oldest;
    }
    if (!answer.more) {
      return history.points;
    }
  }
}

async function poll() {
  try {
    const [reading, points] = await Promise.all([fetchJson("/api/reading"), fetchHistory()]);
    showReading(reading);
    showHistory(points);
  } catch (error) {
    document.body.classList.add("stale");
  }
  setTimeout(poll, 1000);
}

poll();
