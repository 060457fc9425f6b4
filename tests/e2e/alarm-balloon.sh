#!/usr/bin/env bash
# Temperature alarms on a desktop whose session bus has no notification service, with trayer's X11
# tray and [ALARM] High=30:
# - nothing pops up while the reading is in range;
# - the crossing above 30 comes as the tray icon's balloon, and never as a box.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
xsession_start_bus "$work/bus" || fail "the session bus did not start"

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' '[ALARM]' 'High=30'
cat > "$work/alarm.scenario" <<'SCENARIO'
0 plug   t1 vendor="Acme" product="Thermo"
0 report t1 00 00 19 00 55 aa 00 00 00    # 25.0: read at 2 and 4
9 report t1 00 00 1f 04 55 aa 00 00 00    # 31.25: over the limit, read at 10
SCENARIO
start_demo "$run" "$work/alarm.scenario"
wait_until "the icon was not embedded in the tray" tray_icon "$demo_pid"
point_away

# Qt draws the balloon itself, as a tooltip window of the program's.
balloon() {
  local window
  for window in $(popups "$demo_pid"); do
    [[ $(window_type "$window") == _NET_WM_WINDOW_TYPE_TOOLTIP* ]] && return 0
  done
  return 1
}
wait_until "the reading 25.0 did not reach KORVELIN.dat" grep -q '25\.0' "$run/KORVELIN.dat"
no_popup "$demo_pid" || fail "something popped up while the reading was in range"
wait_until -t 20 "no balloon came from the tray icon when the reading went over the limit" balloon
message_box "$demo_pid" >/dev/null && fail "the alarm came as a box"
running "$demo_pid" || fail "the demo ended"
passed
