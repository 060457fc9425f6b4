#!/usr/bin/env bash
# The window without a mouse: with the window focused, Space and Return (and the keypad's Enter)
# switch between the label and the chart views as a double-click does, also while the first box or
# the chart has the focus; Ctrl+Space and Tab do not.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

write_ini "$work/run" '[TIMERS]' 'AutoHide=0' 'GetTemp=3600'
start_demo "$work/run" "$e2e_root/tests/util/steady.scenario"
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 3  # past the first reading, two seconds after the attach; the next is an hour away

# key KEY CHANGES: the key pressed in the focused window switches the view (yes) or not (no).
key() {
  local before after
  before=$(steady_picture_of "$main")
  xdotool key --clearmodifiers "$1"
  sleep 0.5
  after=$(steady_picture_of "$main")
  if [[ $2 == yes ]]; then
    [[ $after != "$before" ]] || fail "$1 did not switch the view"
  else
    [[ $after == "$before" ]] || fail "$1 changed the window"
  fi
}
key space yes
chart_view=$(steady_picture_of "$main")
key Return yes
# Back in the label view the first box has the focus, which the picture shows.
label_view=$(steady_picture_of "$main")
key KP_Enter yes
[[ $(steady_picture_of "$main") == "$chart_view" ]] || fail "the keypad's Enter did not bring back the chart view"
key ctrl+space no
key Tab no
key KP_Enter yes
[[ $(steady_picture_of "$main") == "$label_view" ]] || fail "the keypad's Enter did not bring back the label view"

passed
