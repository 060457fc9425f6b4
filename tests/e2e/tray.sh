#!/usr/bin/env bash
# The program in the notification area, under a private X server with openbox and trayer:
# - started while no tray host runs, it goes on, and hides itself one second after start;
# - once a tray host starts, its icon is embedded;
# - a single click on the icon does nothing, a double-click brings the window back; a minimise hides
#   the window and its task-bar entry, and a double-click brings it back at its place and size;
# - while the simulated thermometer reports 23.50 degrees, pointing at the icon shows a hint (its
#   text is painted, so it cannot be read from outside: the widget tests check it);
# - the right-click menu opens About, and its Exit ends the program and takes the icon away.
#   tests/e2e/tray.sh            (runs $KORVELIN_BUILD_DIR/tools/korvelin-demo, default ./build)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
demo=${KORVELIN_BUILD_DIR:-$root/build}/tools/korvelin-demo
[[ -x $demo ]] || { echo "tray.sh: $demo is not built" >&2; exit 1; }
source "$root/scripts/lib/xsession.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "tray.sh: FAILED: $*" >&2
  [[ -s $work/demo.log ]] && sed 's/^/  demo: /' "$work/demo.log" >&2
  exit 1
}

# Waits up to ten seconds for the command that follows to succeed, else fails with the description.
wait_until() {
  local what=$1
  shift
  xsession_wait_for 10 "$@" || fail "$what"
}

# The single-instance mark, as the program places it; a start while another instance on this
# machine holds it would be refused.
instance_mark() {
  local runtime home
  runtime=/run/user/$(id -u)
  if [[ -d $runtime && -O $runtime && $(stat -c %a "$runtime") == 700 ]]; then
    echo "$runtime/KORVELIN_some_big_big_unique_atom_name"
  else
    home=$(getent passwd "$(id -u)" | cut -d: -f6)
    echo "$home/.korvelin/KORVELIN_some_big_big_unique_atom_name"
  fi
}
mark_free() { [[ ! -e $1 ]] || flock -n "$1" true; }

# The demo's windows (decimal ids) and what the window manager and the tray host make of them.
demo_windows() { xdotool search --classname korvelin-demo 2>/dev/null || true; }
geometry_of() { xwininfo -id "$1" | awk '/Absolute upper-left|^ *Width:|^ *Height:/ {printf "%s ", $NF} END {print ""}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
in_task_bar() { xprop -root _NET_CLIENT_LIST | grep -qiw "$(printf '0x%x' "$1")"; }
shown() { viewable "$1" && in_task_bar "$1"; }
hidden() { ! viewable "$1" && ! in_task_bar "$1"; }
normal_state() { xprop -id "$1" WM_STATE | grep -q 'window state: Normal'; }
settled() {
  local before
  before=$(geometry_of "$1")
  sleep 0.2
  [[ $(geometry_of "$1") == "$before" ]]
}
# The window manager's client list (the task bar's entries) is followed from before the demo starts,
# so that a window that is listed only briefly is seen too.
was_listed_then_left() {
  local id
  id=$(printf '0x%x' "$1")
  grep -qiw "$id" client-list.log && ! tail -n 1 client-list.log | grep -qiw "$id"
}
demo_running() { kill -0 "$demo_pid" 2>/dev/null; }
demo_ended() { ! demo_running; }
tray_host_gone() { ! xdotool search --class trayer >/dev/null 2>&1; }

main_window() {
  local window
  for window in $(demo_windows); do
    if [[ $(xprop -id "$window" WM_NAME) == *'"Korvelin"' ]] &&
       (($(xwininfo -id "$window" | awk '/^ *Width:/ {print $2}') >= 200)); then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# The demo's icon window once a tray host has embedded and mapped it.
tray_icon() {
  local window parent
  for window in $(demo_windows); do
    viewable "$window" || continue
    parent=$window
    while parent=$(xwininfo -children -id "$parent" | awk '/Parent window id/ {print $4}') && [[ $parent != 0x0 ]]; do
      if xprop -id "$parent" WM_CLASS 2>/dev/null | grep -q '"trayer"'; then
        echo "$window"
        return 0
      fi
    done
  done
  return 1
}
no_tray_icon() { ! tray_icon >/dev/null; }

point_at_icon() {
  local icon x y w h
  icon=$(tray_icon) || fail "the icon left the tray"
  read -r x y w h < <(geometry_of "$icon")
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
}
point_away() { xdotool mousemove 10 400; }
double_click_icon() {
  point_at_icon
  xdotool click --repeat 2 --delay 80 1
}
right_click_icon() {
  point_at_icon
  xdotool click 3
}

# Popups (menus, hints, boxes): viewable windows of the demo other than its main window and its icon.
popups() {
  local window
  for window in $(demo_windows); do
    [[ $window == "$main" || $window == "$icon" ]] && continue
    if viewable "$window"; then echo "$window"; fi
  done
}
popup_open() { [[ -n $(popups) ]]; }
no_popup() { [[ -z $(popups) ]]; }
popup_other_than() { popups | grep -qvx "$1"; }

mark=$(instance_mark)
xsession_wait_for 120 mark_free "$mark" || fail "another instance keeps running (it holds $mark)"

xsession_start
trap 'xsession_stop; rm -rf "$work"' EXIT

# The program must get along without a tray host and take one that comes later.
trayer_pid=$(pgrep -P $$ -x trayer) || fail "the session started no tray host"
kill "$trayer_pid"
wait_until "the tray host did not stop" tray_host_gone

cd "$work"
printf '[TIMERS]\r\nAutoHide=-1\r\n' > KORVELIN.ini
cat > thermometer.scenario <<'EOF'
0 plug t1 vendor="Acme" product="Thermo"
0 report t1 00 00 17 08 55 aa 00 00 00
EOF
xprop -root -spy _NET_CLIENT_LIST > client-list.log 2>/dev/null &
xsession_pids=("$!" "${xsession_pids[@]}")
"$demo" thermometer.scenario > demo.log 2>&1 &
demo_pid=$!
xsession_pids=("$demo_pid" "${xsession_pids[@]}")

wait_until "the main window did not appear" main_window
main=$(main_window)
wait_until "the window was not shown and then hidden by itself after start" was_listed_then_left "$main"
wait_until "the window hidden after start is still mapped" hidden "$main"
demo_running || fail "the demo ended without a tray host"

trayer --edge top --align right --widthtype pixel --width 120 --height 24 > /dev/null 2>&1 &
xsession_pids+=($!)
wait_until "the icon was not embedded when the tray host appeared" tray_icon
icon=$(tray_icon)

point_at_icon
xdotool click 1
! xsession_wait_for 1 shown "$main" || fail "a single click on the icon brought the window back"
double_click_icon
wait_until "a double-click on the icon did not bring the window back" shown "$main"

xdotool windowmove "$main" 150 200 windowsize "$main" 400 300
wait_until "the window did not take its new size" bash -c "xwininfo -id $main | grep -q 'Width: 400'"
wait_until "the window did not settle" settled "$main"
placed=$(geometry_of "$main")

xdotool windowminimize "$main"
wait_until "minimising did not hide the window and its task-bar entry" hidden "$main"
demo_running || fail "the demo ended on minimise"
double_click_icon
wait_until "a double-click did not bring the minimised window back" shown "$main"
wait_until "the window did not settle after coming back" settled "$main"
[[ $(geometry_of "$main") == "$placed" ]] || fail "the window came back at $(geometry_of "$main"), not at $placed"
normal_state "$main" || fail "the window came back minimised"

wait_until "the thermometer's 23.50 did not reach KORVELIN.dat" grep -q '23\.50' KORVELIN.dat
point_away
wait_until "a popup stayed open" no_popup
point_at_icon
xdotool mousemove_relative 1 1  # a hint waits for the pointer to move over the icon
wait_until "pointing at the icon showed no hint" popup_open

point_away
wait_until "the hint stayed open" no_popup
right_click_icon
wait_until "a right-click on the icon did not open the menu" popup_open
menu=$(popups | head -n 1)
point_away
xdotool key Up Up Return  # from the bottom: Exit, then About
wait_until "About did not open its box" popup_other_than "$menu"
box=$(popups | grep -vx "$menu" | head -n 1)
[[ $(xprop -id "$box" WM_NAME) == *'"Korvelin"' ]] || fail "the About box is not captioned Korvelin"
xdotool key Return
wait_until "the About box did not close" no_popup
demo_running || fail "the demo ended after About"

right_click_icon
wait_until "a right-click on the icon did not open the menu again" popup_open
point_away
xdotool key Up Return
wait_until "Exit did not end the program" demo_ended
wait "$demo_pid" || fail "the demo ended with status $?"
wait_until "the icon stayed in the tray after Exit" no_tray_icon

echo "tray.sh: passed"
