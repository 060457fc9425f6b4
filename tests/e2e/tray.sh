#!/usr/bin/env bash
# The program in the notification area, under a private X server with openbox and trayer:
# - started while no tray host runs, it goes on, and keeps its window shown past the second after
#   which it would hide into the tray;
# - once a tray host starts, its icon is embedded, and minimising hides into it;
# - a single click on the icon does nothing, a double-click brings the window back; a minimise hides
#   the window and its task-bar entry, and a double-click brings it back at its place and size;
# - while the simulated thermometer reports 23.50 degrees, pointing at the icon shows a hint (its
#   text is painted, so it cannot be read from outside: the widget tests check it);
# - the right-click menu opens About, and its Exit ends the program and takes the icon away.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

# The program must get along without a tray host and take one that comes later.
trayer_pid=$(pgrep -P $$ -x trayer) || fail "the session started no tray host"
kill "$trayer_pid"
tray_host_gone() { ! xsession_tray_host_running; }
wait_until "the tray host did not stop" tray_host_gone

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=-1'
cat > "$work/thermometer.scenario" <<'SCENARIO'
0 plug t1 vendor="Acme" product="Thermo"
0 report t1 00 00 17 08 55 aa 00 00 00
SCENARIO
start_demo "$run" "$work/thermometer.scenario"

wait_until "the main window did not appear" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
! xsession_wait_for 3 hidden "$main" || fail "the window hid with no tray host to come back from"
running "$demo_pid" || fail "the demo ended without a tray host"

xsession_start_tray_host || fail "the tray host did not start again"
wait_until "the icon was not embedded when the tray host appeared" tray_icon "$demo_pid"
xdotool windowminimize "$main"
wait_until "minimising did not hide the window into the tray host that appeared" hidden "$main"

point_at "$(tray_icon "$demo_pid")"
xdotool click 1
! xsession_wait_for 1 shown "$main" || fail "a single click on the icon brought the window back"
double_click_icon "$demo_pid"
wait_until "a double-click on the icon did not bring the window back" shown "$main"

xdotool windowmove "$main" 150 200 windowsize "$main" 400 300
wait_until "the window did not take its new size" bash -c "xwininfo -id $main | grep -q 'Width: 400'"
wait_until "the window did not settle" settled "$main"
placed=$(geometry_of "$main")

xdotool windowminimize "$main"
wait_until "minimising did not hide the window and its task-bar entry" hidden "$main"
running "$demo_pid" || fail "the demo ended on minimise"
double_click_icon "$demo_pid"
wait_until "a double-click did not bring the minimised window back" shown "$main"
wait_until "the window did not settle after coming back" settled "$main"
[[ $(geometry_of "$main") == "$placed" ]] || fail "the window came back at $(geometry_of "$main"), not at $placed"
normal_state "$main" || fail "the window came back minimised"

wait_until "the thermometer's 23.50 did not reach KORVELIN.dat" grep -q '23\.50' "$run/KORVELIN.dat"
point_away
wait_until "a popup stayed open" no_popup "$demo_pid"
point_at "$(tray_icon "$demo_pid")"
xdotool mousemove_relative 1 1  # a hint waits for the pointer to move over the icon
wait_until "pointing at the icon showed no hint" popup_open "$demo_pid"

point_away
wait_until "the hint stayed open" no_popup "$demo_pid"
right_click_icon "$demo_pid"
wait_until "a right-click on the icon did not open the menu" popup_open "$demo_pid"
menu=$(popups "$demo_pid" | head -n 1)
popup_other_than_menu() { popups "$demo_pid" | grep -qvx "$menu"; }
point_away
xdotool key Up Up Return  # from the bottom: Exit, then About
wait_until "About did not open its box" popup_other_than_menu
box=$(popups "$demo_pid" | grep -vx "$menu" | head -n 1)
captioned_korvelin "$box" || fail "the About box is not captioned Korvelin"
xdotool key Return
wait_until "the About box did not close" no_popup "$demo_pid"
running "$demo_pid" || fail "the demo ended after About"

right_click_icon "$demo_pid"
wait_until "a right-click on the icon did not open the menu again" popup_open "$demo_pid"
point_away
xdotool key Up Return
wait_until "Exit did not end the program" ended "$demo_pid"
wait "$demo_pid" || fail "the demo ended with status $?"
wait_until "the icon stayed in the tray after Exit" tray_empty

passed
