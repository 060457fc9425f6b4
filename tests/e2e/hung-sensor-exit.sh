#!/usr/bin/env bash
# A thermometer that stops answering for a minute does not hold the program's end:
# - a scenario's quit while the read hangs ends the demo at once;
# - the D-Bus tray menu's "Выход" while the read hangs ends it at once, with status 0.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin status-notifier

# Readings at 2 and 4 s after the start, the second one written to KORVELIN.dat; the one at 6 s hangs
# for a minute. The arguments: steps to add at the end.
thermometer() {
  printf '%s\n' '0 plug t1 vendor="Acme" product="Thermo"' '0 report t1 00 00 17 08 55 aa 00 00 00' \
    '5 hang t1 60' "$@" > "$work/thermometer.scenario"
}
reading_written() { grep -q '23\.50' "$1/KORVELIN.dat" 2>/dev/null; }

thermometer '8 quit'
start_demo "$work/quit" "$work/thermometer.scenario"
wait_until "the thermometer's 23.50 did not reach KORVELIN.dat" reading_written "$work/quit"
# The quit comes at 8 s, the hung read would return at 66 s.
wait_until -t 8 "the scenario's quit did not end the program while the read hung" ended "$demo_pid"

thermometer
start_demo "$work/menu" "$work/thermometer.scenario"
wait_until "the icon was not registered with the D-Bus tray" status_notifier_item "$demo_pid"
item=$(status_notifier_item "$demo_pid")
wait_until "the thermometer's 23.50 did not reach KORVELIN.dat" reading_written "$work/menu"
sleep 3  # past the read that hangs
item_menu_choose "$item" 'Выход' || fail "the menu has no \"Выход\" to click"
wait_until -t 2 "\"Выход\" did not end the program while the read hung" ended "$demo_pid"
wait "$demo_pid" || fail "the program ended with status $?"

passed
