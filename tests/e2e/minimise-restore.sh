#!/usr/bin/env bash
# Into the tray and back, and out through the menu:
# - a double-click on the window switches to the chart view;
# - minimising takes the window and its task-bar entry away and leaves the icon;
# - a double-click on the icon brings the window back in the chart view, pixel for pixel;
# - the menu's "Выход", clicked with the mouse, ends the program with status 0 and takes the icon
#   out of the tray.
# No thermometer is attached, so that nothing on the window changes by itself.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0'
echo '# no thermometer' > "$work/nothing.scenario"
start_demo "$run" "$work/nothing.scenario"

wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
wait_until "the main window did not settle" settled "$main"
wait_until "the icon was not embedded in the tray" tray_icon "$demo_pid"

# A picture of the client area once the pointer is away and no hint covers it.
steady_picture() {
  point_away
  wait_until "a popup stayed open" no_popup "$demo_pid"
  steady_picture_of "$main"
}
label_view=$(steady_picture)
double_click "$main"
view_changed() { [[ $(steady_picture) != "$label_view" ]]; }
wait_until "a double-click on the window did not switch the view" view_changed
chart_view=$(steady_picture)

xdotool windowminimize "$main"
wait_until "minimising did not take the window and its task-bar entry away" hidden "$main"
tray_icon "$demo_pid" >/dev/null || fail "the icon left the tray on minimise"
running "$demo_pid" || fail "the program ended on minimise"

double_click_icon "$demo_pid"
wait_until "a double-click on the icon did not bring the window back" shown "$main"
wait_until "the window did not settle after coming back" settled "$main"
[[ $(steady_picture) == "$chart_view" ]] || fail "the window came back not in the chart view it left in"

right_click_icon "$demo_pid"
wait_until "a right-click on the icon did not open the menu" popup_open "$demo_pid"
menu=$(popups "$demo_pid" | head -n 1)
read -r x y width height < <(geometry_of "$menu")
# Its three items are equally high: "Выход", the last, holds the menu's lowest sixth.
xdotool mousemove $((x + width / 2)) $((y + height * 5 / 6)) click 1
wait_until "\"Выход\" did not end the program" ended "$demo_pid"
wait "$demo_pid" || fail "the program ended with status $?"
wait_until "the icon stayed in the tray after the program ended" tray_empty

passed
