#!/usr/bin/env bash
# One instance at a time:
# - a second start in another directory, while the first runs, shows only the box "Программа уже
#   запущена!" captioned "Korvelin" (and its icon), writes nothing there however long the box stays,
#   and ends with status 0 once the box is dismissed; the first goes on reading and writing;
# - a first instance that is killed leaves nothing behind that refuses the next start.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

cat > "$work/thermometer.scenario" <<'EOF'
0 plug sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
EOF
for run in first second third; do write_ini "$work/$run" '[TIMERS]' 'AutoHide=0'; done
xprop -root -spy _NET_CLIENT_LIST > "$work/client-list.log" 2>/dev/null &
xsession_keep $!

start_demo "$work/first" "$work/thermometer.scenario"
first=$demo_pid
wait_until "the first instance's window was not created" main_window "$first"
first_main=$(main_window "$first")
wait_until "the first instance's window was not shown" shown "$first_main"
wait_until -t 15 "the first instance wrote no KORVELIN.dat" test -s "$work/first/KORVELIN.dat"

dat_changes() { ! cmp -s "$work/first/KORVELIN.dat" "$work/first/dat.before"; }
# Waits for the first instance's next reading to reach KORVELIN.dat.
next_reading_of_first() {
  cp "$work/first/KORVELIN.dat" "$work/first/dat.before"
  wait_until "the first instance stopped writing its readings ($1)" dat_changes
}

start_demo "$work/second" "$work/thermometer.scenario"
second=$demo_pid
wait_until "the second start showed no box" message_box "$second"
box=$(message_box "$second")
captioned_korvelin "$box" || fail "the box is not captioned Korvelin: $(xprop -id "$box" WM_NAME)"
text=$(message_text "$box")
[[ $text == 'Программа уже запущена!' ]] || fail "the box says \"$text\""
wait_until "the second start's icon was not embedded" tray_icon "$second"

# While the box is open the second start has time for readings of its own; it must take none.
next_reading_of_first "while the box was open"
next_reading_of_first "while the box was open"
second_files=$(cd "$work/second" && ls)
[[ $second_files == $'KORVELIN.ini\ndemo.log' ]] || fail "the refused start left files: $second_files"
refused_start_ends "$second" "$box"
one_icon_in_tray() { (($(tray_icon_count) == 1)); }
wait_until "the refused start's icon stayed in the tray" one_icon_in_tray
running "$first" || fail "the first instance ended"
shown "$first_main" || fail "the first instance's window is no longer shown"
next_reading_of_first "after the refused start"

kill -KILL "$first"
wait "$first" 2>/dev/null || true
start_demo "$work/third" "$work/thermometer.scenario"
third=$demo_pid
wait_until "the start after a killed instance showed no window" main_window "$third"
wait_until "the start after a killed instance did not show its window" shown "$(main_window "$third")"
! message_box "$third" >/dev/null || fail "the start after a killed instance was refused"
if instance_mark_free; then fail "the start after a killed instance holds no instance mark"; fi

passed
