#!/usr/bin/env bash
# With [ALARM] Stale=6, no valid reading for six seconds raises the alarm on the desktop too,
# through a real notification server (dunst on the session's own bus): a sensor whose reads fail and
# then one unplugged are each told once ("Нет показаний 6 с"), and the next valid reading tells the
# all-clear; the window goes on.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
xsession_start_bus "$work/bus" || fail "the session bus did not start"
start_notification_server "$work/notifications"

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' '[ALARM]' 'Stale=6'
# Readings come every 2 s from 2 s after the attach.
cat > "$work/stale.scenario" <<'SCENARIO'
0  plug   t1 vendor="Acme" product="Thermo"
0  report t1 00 00 19 00 55 aa 00 00 00    # 25.0
3  fail   t1                               # no valid reading from the tick at 4 on
15 report t1 00 00 1a 00 55 aa 00 00 00    # 26.0
17 unplug t1
30 plug   t1 vendor="Acme" product="Thermo"
30 report t1 00 00 14 00 55 aa 00 00 00    # 20.0
SCENARIO
start_demo "$run" "$work/stale.scenario"
wait_until "the main window was not created" main_window "$demo_pid"

# Each once, in order, and nothing more in the two readings at 20.0 after the last.
expect_notifications "$work/notifications" 4 $'Korvelin|Korvelin|Нет показаний 6 с|2
Korvelin|Korvelin|Температура 26.0°C снова в норме|2
Korvelin|Korvelin|Нет показаний 6 с|2
Korvelin|Korvelin|Температура 20.0°C снова в норме|2'
running "$demo_pid" || fail "the demo ended"
passed
