#!/usr/bin/env bash
# Unplugging and plugging the thermometer again, with Counter=3:
# - unplugged, the label looks as at the start, when no sensor was there ("нет USB-датчика"), and
#   the boxes are disabled (drawn without their blue and teal);
# - plugged again, the boxes are enabled and the label looks as at the first attach ("Соединение..."),
#   until the first reading replaces it;
# - the first reading after the attach writes nothing; each later one rewrites KORVELIN.dat with the
#   time of the one before; KORVELIN.csv gets its first line with the fourth (Counter+1) reading after
#   the re-attach, though three readings were counted before the unplug.
# Painted texts cannot be read from the X server: the label's states are compared as pictures.
# The report changes between two readings (every 2 s from 2 s after an attach), so that each reading
# is told apart by its value.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' 'Counter=3'
cat > "$work/replug.scenario" <<'EOF'
6  plug   sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
6  report sensor 00 00 14 00 55 aa 00 00 00    # 20.0: read at 8
9  report sensor 00 00 15 00 55 aa 00 00 00    # 21.0: read at 10
11 report sensor 00 00 16 00 55 aa 00 00 00    # 22.0: read at 12
13 unplug sensor
17 plug   sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
17 report sensor 00 00 1e 00 55 aa 00 00 00    # 30.0: read at 19
20 report sensor 00 00 1f 00 55 aa 00 00 00    # 31.0: read at 21
22 report sensor 00 00 20 00 55 aa 00 00 00    # 32.0: read at 23
24 report sensor 00 00 21 00 55 aa 00 00 00    # 33.0: read at 25
EOF
started=$SECONDS
start_demo "$run" "$work/replug.scenario"
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
point_away

label() { steady_picture_of "$main" 262x77+0+86; }
boxes_enabled() { (($(bluish_pixels "$main" 262x86+0+0) > 100)); }
boxes_disabled() { (($(bluish_pixels "$main" 262x86+0+0) == 0)); }
label_is() { [[ $(label) == "$1" ]]; }
label_is_not() { [[ $(label) != "$1" ]]; }
dat_holds() { LC_ALL=C grep -qF "$(printf '%b' "$1")" "$run/KORVELIN.dat" 2>/dev/null; }
no_csv() { [[ ! -e $run/KORVELIN.csv ]]; }

no_sensor=$(label)
boxes_disabled || fail "the boxes are enabled before any thermometer was plugged"
((SECONDS - started < 5)) || fail "too slow to see the window before the thermometer was plugged"

wait_until "the label did not change when the thermometer was plugged" label_is_not "$no_sensor"
connecting=$(label)
wait_until "the boxes were not enabled on attach" boxes_enabled
wait_until "the first reading did not change the label" label_is_not "$connecting"
wait_until "the second reading did not reach KORVELIN.dat" dat_holds ', 21.0\xb0C'
wait_until "the third reading did not reach KORVELIN.dat" dat_holds ', 22.0\xb0C'
no_csv || fail "KORVELIN.csv was written before the fourth reading after an attach"

wait_until "the label did not go back to the no-sensor look on unplug" label_is "$no_sensor"
wait_until "the boxes stayed enabled after the unplug" boxes_disabled
wait_until "the label did not show the attach again on replug" label_is "$connecting"
wait_until "the boxes were not enabled on the replug" boxes_enabled
wait_until "the first reading after the replug did not change the label" label_is_not "$connecting"
dat_holds ', 22.0\xb0C' || fail "the first reading after the replug wrote KORVELIN.dat"

wait_until "the second reading after the replug did not reach KORVELIN.dat" dat_holds ', 31.0\xb0C'
no_csv || fail "KORVELIN.csv was written at the second reading after the replug"
wait_until "the third reading after the replug did not reach KORVELIN.dat" dat_holds ', 32.0\xb0C'
no_csv || fail "KORVELIN.csv was written at the third reading after the replug"
wait_until "the fourth reading after the replug did not reach KORVELIN.dat" dat_holds ', 33.0\xb0C'
wait_until "the fourth reading after the replug wrote no KORVELIN.csv" test -s "$run/KORVELIN.csv"
stamp=$(head -c 20 "$run/KORVELIN.dat")
same_bytes "$run/KORVELIN.dat" "$stamp, 33.0\xb0C\r\n"
same_bytes "$run/KORVELIN.csv" "$stamp, 33.0\r\n"

passed
