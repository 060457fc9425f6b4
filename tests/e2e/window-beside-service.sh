#!/usr/bin/env bash
# The window and korvelind in one folder, each with its mark in a place of its own (the user's and the
# unit's), keep each other out as two windows do:
# - the window started where korvelind works shows only the box "Программа уже запущена!" captioned
#   "Korvelin" and ends with status 0 once it is dismissed; korvelind goes on reading;
# - korvelind started where the window works says that another Korvelin works there and ends at once
#   with status 1; the window goes on.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
e2e_begin
service_begin

cat > "$work/thermometer.scenario" <<'SCENARIO'
0 plug sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
SCENARIO
shared=$work/shared
write_ini "$shared" '[TIMERS]' 'AutoHide=0'
xprop -root -spy _NET_CLIENT_LIST > "$work/client-list.log" 2>/dev/null &
xsession_keep $!

start_service "$shared" "$work/thermometer.scenario"
wait_until -t 15 "korvelind wrote no KORVELIN.dat" test -s "$shared/KORVELIN.dat"
start_demo "$shared" "$work/thermometer.scenario"
window=$demo_pid
wait_until "the window beside korvelind showed no box" message_box "$window"
box=$(message_box "$window")
captioned_korvelin "$box" || fail "the box is not captioned Korvelin: $(xprop -id "$box" WM_NAME)"
text=$(message_text "$box")
[[ $text == 'Программа уже запущена!' ]] || fail "the box says \"$text\""
refused_start_ends "$window" "$box"
dat_changes() { ! cmp -s "$shared/KORVELIN.dat" "$work/dat.before"; }
cp "$shared/KORVELIN.dat" "$work/dat.before"
wait_until "korvelind stopped reading beside the refused window" dat_changes
kill -TERM "$service_pid"
ended_with 2 "$service_pid"
((status == 0)) || fail "korvelind ended with status $status"

start_demo "$shared" "$work/thermometer.scenario"
window=$demo_pid
wait_until "the window was not shown once korvelind had ended" main_window "$window"
status=0
said=$(cd "$shared" && RUNTIME_DIRECTORY=$work/runtime timeout 5 "$service" --simulate "$work/thermometer.scenario" 2>&1 >/dev/null) ||
  status=$?
((status == 1)) || fail "korvelind beside the window ended with status $status, not 1"
[[ $said == "korvelind: already running: another Korvelin works in $shared" ]] || fail "korvelind beside the window said: $said"
running "$window" || fail "the window ended with korvelind"
! message_box "$window" >/dev/null || fail "the window showed a box"

passed
