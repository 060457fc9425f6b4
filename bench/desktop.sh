#!/usr/bin/env bash
# Korvelin's cost on a desktop against the least a tray program costs: korvelin-demo (its drifting
# thermometer read every 2 s) beside korvelin-bench-tray-reference (a window, a tray icon and a
# 2-s timer), in one private X session (Xvfb, openbox, trayer). Measured: the time from exec to the
# first mapped window (median of 5 starts), the resident memory after the start, and, with the
# demo's chart holding 1,000,000 points and the windows hidden in the tray, the CPU time and the
# context switches of all their threads over 60 s (from /proc, which counts every wake-up), for the
# demo as a user runs it and for a second demo that has no files to write. A second reference, padded
# to the demo's resident size, shows what a wake-up of a process that large costs on this machine.
#   bench/desktop.sh [BUILD_DIR]     (build-release unless told; both programs must be built there)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-release}" && pwd)
demo=$build/tools/korvelin-demo
reference=$build/bench/korvelin-bench-tray-reference
idle_seconds=60
for program in "$demo" "$reference"; do
  [[ -x $program ]] || { echo "desktop.sh: $program is not built" >&2; exit 1; }
done

# shellcheck source=scripts/lib/xsession.sh
source "$root/scripts/lib/xsession.sh"
work=$(mktemp -d)
trap 'xsession_stop; rm -rf "$work"' EXIT
mkdir -m 700 "$work/instance"
# The demo's instance mark in a place of its own: never meets a Korvelin the user runs meanwhile.
export KORVELIN_DEMO_INSTANCE_DIR=$work/instance
xsession_start

# The demo's settings as a Windows editor saves them: CR LF line ends.
write_ini() {
  local dir=$1
  shift
  mkdir -p "$dir"
  printf '%s\r\n' "$@" > "$dir/KORVELIN.ini"
}

started_pid=
# start NAME DIRECTORY COMMAND...: starts the command in the directory; its id is left in started_pid.
start() {
  local name=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && exec "$@" > "$name.log" 2>&1) &
  started_pid=$!
  xsession_keep "$started_pid"
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# rss PID: the process's resident memory in kB.
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# window_shown PID TITLE: the process has its window of that title mapped.
window_shown() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" >/dev/null 2>&1; }

# measure_start NAME TITLE COMMAND...: adds the milliseconds from exec to the window mapped to the
# list starts_NAME, and notes the resident memory a second later in rss_kb[NAME].
declare -A rss_kb startup
starts_demo=() starts_reference=()
measure_start() {
  local name=$1 title=$2 begun
  shift 2
  begun=$(date +%s%N)
  start "$name" "$work/$name-start" "$@"
  xsession_wait_for 30 window_shown "$started_pid" "$title" || { echo "desktop.sh: $name showed no window" >&2; exit 1; }
  eval "starts_$name+=($((($(date +%s%N) - begun) / 1000000)))"
  sleep 1
  rss_kb[$name]=$(rss "$started_pid")
  stop "$started_pid"
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# cpu_ns PID and switches PID: summed over the process's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{n += $1} END {print n}'; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches:/ {n += $2} END {print n}'; }

write_ini "$work/demo-start" '[TIMERS]' 'AutoHide=-1'
for _ in 1 2 3 4 5; do  # in turns, so a busy moment of the machine falls on both
  measure_start demo Korvelin "$demo"
  measure_start reference Reference "$reference" 3600
done
startup[demo]=$(median "${starts_demo[@]}")
startup[reference]=$(median "${starts_reference[@]}")

# The idle phase: the demo with its default settings (hidden one second after the start, for good)
# and its chart full, twice: once as a user runs it, writing its files, and once with its working
# directory removed after the first reading, so that it skips the files (as it does wherever it
# cannot write) and the rest of a reading is measured alone; beside them the reference.
declare -A pid cpu switched
for dir in demo-idle demo-no-files; do write_ini "$work/$dir" '[VIEW]' 'SeriesCount=1000000'; done
mkdir -m 700 "$work/instance-no-files"
start reference "$work/reference-idle" "$reference" 3
pid[reference]=$started_pid
xsession_wait_for 30 window_shown "${pid[reference]}" Reference || { echo "desktop.sh: no reference window" >&2; exit 1; }
KORVELIN_DEMO_CHART_POINTS=1000000 start demo "$work/demo-idle" "$demo"
pid[demo]=$started_pid
KORVELIN_DEMO_CHART_POINTS=1000000 KORVELIN_DEMO_INSTANCE_DIR=$work/instance-no-files \
  start demo "$work/demo-no-files" "$demo"
pid[bare]=$started_pid
# The first reading written comes after the one-second hide.
for dir in demo-idle demo-no-files; do
  xsession_wait_for 60 test -s "$work/$dir/KORVELIN.dat" || { echo "desktop.sh: the demo wrote no reading" >&2; exit 1; }
done
rm -rf "$work/demo-no-files"
hidden() { ! window_shown "$1" "$2"; }
for name in demo bare reference; do
  title=Korvelin
  [[ $name == reference ]] && title=Reference
  xsession_wait_for 30 hidden "${pid[$name]}" "$title" || { echo "desktop.sh: $name did not hide" >&2; exit 1; }
done
sleep 2
full_rss_kb=$(rss "${pid[demo]}")
padding_mb=$(((full_rss_kb - $(rss "${pid[reference]}") + 512) / 1024))
start padded "$work/padded-idle" "$reference" 3 "$padding_mb"
pid[padded]=$started_pid
xsession_wait_for 30 window_shown "${pid[padded]}" Reference || { echo "desktop.sh: no padded reference window" >&2; exit 1; }
xsession_wait_for 30 hidden "${pid[padded]}" Reference || { echo "desktop.sh: the padded reference did not hide" >&2; exit 1; }
padded_rss_kb=$(rss "${pid[padded]}")
for name in demo bare reference padded; do
  cpu[$name]=$(cpu_ns "${pid[$name]}") switched[$name]=$(switches "${pid[$name]}")
done
sleep "$idle_seconds"
for name in demo bare reference padded; do
  cpu[$name]=$(($(cpu_ns "${pid[$name]}") - cpu[$name])) switched[$name]=$(($(switches "${pid[$name]}") - switched[$name]))
done
ticks=$((idle_seconds / 2))

report() {
  awk -v sd="${startup[demo]}" -v sr="${startup[reference]}" -v md="${rss_kb[demo]}" -v mr="${rss_kb[reference]}" \
    -v mf="$full_rss_kb" -v mp="$padded_rss_kb" -v cd="${cpu[demo]}" -v cb="${cpu[bare]}" -v cr="${cpu[reference]}" \
    -v cp="${cpu[padded]}" -v wd="${switched[demo]}" -v wb="${switched[bare]}" -v wr="${switched[reference]}" \
    -v t="$ticks" -v s="$idle_seconds" 'BEGIN {
    printf "%-50s %14s %14s %8s\n", "", "korvelin-demo", "reference", "ratio"
    printf "%-50s %14d %14d %8.2f\n", "start-up to the first mapped window, ms", sd, sr, sd / sr
    printf "%-50s %14.1f %14.1f %8.2f\n", "resident memory after the start, MB", md / 1024, mr / 1024, md / mr
    printf "%-50s %14.1f %14.1f %8.2f\n", "resident memory, 1,000,000 points held, MB", mf / 1024, mp / 1024, mf / mp
    printf "%-50s %14.1f %14.1f %8.2f\n", "CPU time hidden over " s " s, ms", cd / 1e6, cr / 1e6, cd / cr
    printf "%-50s %14.3f %14.3f %8.2f\n", "CPU time per reading (per tick), ms", cd / t / 1e6, cr / t / 1e6, cd / cr
    printf "%-50s %14.3f %14.3f %8.2f\n", "  of which not the files, ms", cb / t / 1e6, cr / t / 1e6, cb / cr
    printf "%-50s %14.3f %14s\n", "  of which the files, ms", (cd - cb) / t / 1e6, "-"
    printf "%-50s %14s %14.3f\n", "per tick, the reference padded to the demo size, ms", "", cp / t / 1e6
    printf "%-50s %14.3f %14.3f %8.2f\n", "CPU time per reading against it, ms", cd / t / 1e6, cp / t / 1e6, cd / cp
    printf "%-50s %14.3f %14.3f %8.2f\n", "  of which not the files, ms", cb / t / 1e6, cp / t / 1e6, cb / cp
    printf "%-50s %14d %14d %8.2f\n", "context switches hidden over " s " s", wd, wr, wd / wr
    printf "%-50s %14d %14d %8.2f\n", "  without the files", wb, wr, wb / wr
    printf "\ntargets: start-up <= 1.3 x reference: %s; CPU per reading <= 2 x reference: %s, without the files: %s\n",
      (sd <= 1.3 * sr ? "met" : "MISSED"), (cd <= 2 * cr ? "met" : "MISSED"), (cb <= 2 * cr ? "met" : "MISSED")
    printf "against the reference of the demo size: %s, without the files: %s\n",
      (cd <= 2 * cp ? "met" : "MISSED"), (cb <= 2 * cp ? "met" : "MISSED")
  }'
}
report
