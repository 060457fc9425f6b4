#!/usr/bin/env bash
# The D-Bus tray: Xfce's panel on a session bus of its own hosts the icon as a StatusNotifierItem.
# - the icon is registered with the host, with the program's hint as its tooltip;
# - the window hides one second after the start (the default settings); the host's activation of
#   the icon (its left click) brings it back, as the double-click does on an X11 tray;
# - a minimised window hides into the tray, and the menu's "Восстановить" brings it back;
# - the menu's "Выход" ends the program with status 0 and takes the icon away.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin status-notifier

cat > "$work/thermometer.scenario" <<'SCENARIO'
0 plug t1 vendor="Acme" product="Thermo"
0 report t1 00 00 17 08 55 aa 00 00 00
SCENARIO
start_demo "$work/run" "$work/thermometer.scenario"
wait_until "the icon was not registered with the D-Bus tray" status_notifier_item "$demo_pid"
item=$(status_notifier_item "$demo_pid")
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the window did not hide by itself after the start" hidden "$main"
running "$demo_pid" || fail "the program ended when the window hid"

wait_until "the thermometer's 23.50 did not reach KORVELIN.dat" grep -q '23\.50' "$work/run/KORVELIN.dat"
reading_hint() { item_property "$item" ToolTip | grep -qF 'Korvelin\nТекущая температура: 23.50°C'; }
wait_until "the icon's tooltip is not the hint of the reading: $(item_property "$item" ToolTip)" reading_hint

item_call "$item" Activate 0 0 >/dev/null || fail "the icon does not take the host's activation"
wait_until "the host's activation of the icon did not bring the window back" shown "$main"
wait_until "the window came back minimised" normal_state "$main"

xdotool windowminimize "$main"
wait_until "minimising did not hide the window and its task-bar entry" hidden "$main"
item_menu_choose "$item" 'Восстановить' || fail "the menu has no \"Восстановить\" to click"
wait_until "\"Восстановить\" did not bring the window back" shown "$main"

exit_through_item_menu "$demo_pid" "$item"

passed
