#!/usr/bin/env bash
# Temperature alarms reach a real notification server (dunst on the session's own bus), with
# [ALARM] High=30 and the thermometer crossing it twice:
# - each crossing above 30 is told once, as a critical notification from Korvelin with the reading
#   and the limit, and each return once it is half a degree inside, whatever readings come between;
# - the server shows them (dunst counts them displayed).
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
xsession_start_bus "$work/bus" || fail "the session bus did not start"
start_notification_server "$work/notifications"

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' '[ALARM]' 'High=30'
# Readings come every 2 s from 2 s after the attach; each report stands for two of them at least.
cat > "$work/alarm.scenario" <<'SCENARIO'
0  plug   t1 vendor="Acme" product="Thermo"
0  report t1 00 00 19 00 55 aa 00 00 00    # 25.0
5  report t1 00 00 1f 04 55 aa 00 00 00    # 31.25: over the limit
9  report t1 00 00 20 00 55 aa 00 00 00    # 32.0: still over
13 report t1 00 00 1d 0c 55 aa 00 00 00    # 29.75: back, but not half a degree inside
17 report t1 00 00 1e 01 55 aa 00 00 00    # 30.06: within the limit, wavering on it
21 report t1 00 00 1d 00 55 aa 00 00 00    # 29.0: back inside
25 report t1 00 00 23 00 55 aa 00 00 00    # 35.0: over again
29 report t1 00 00 14 00 55 aa 00 00 00    # 20.0: back inside
SCENARIO
start_demo "$run" "$work/alarm.scenario"
wait_until "the main window was not created" main_window "$demo_pid"

# Each once, in order, and nothing more in the two readings at 20.0 after the last.
expect_notifications "$work/notifications" 5 $'Korvelin|Korvelin|Температура 31.25°C выше 30°C|2
Korvelin|Korvelin|Температура 29.0°C снова в норме|2
Korvelin|Korvelin|Температура 35.0°C выше 30°C|2
Korvelin|Korvelin|Температура 20.0°C снова в норме|2'
shown=$(dunstctl count displayed)
waiting=$(dunstctl count waiting)
((shown + waiting == 4)) || fail "dunst holds $shown shown and $waiting waiting notifications, not 4"
running "$demo_pid" || fail "the demo ended"
passed
