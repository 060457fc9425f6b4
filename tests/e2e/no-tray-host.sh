#!/usr/bin/env bash
# Without a notification area (openbox and no tray host), with the default settings:
# - the window stays shown well after the second in which it would hide into the tray;
# - minimising minimises it as any window, keeping its task-bar entry, and it can be brought back.
# (tray.sh follows a tray host that starts later.)
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin none

echo '# no thermometer' > "$work/nothing.scenario"
start_demo "$work/run" "$work/nothing.scenario"
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
! xsession_wait_for 3 hidden "$main" || fail "the window hid with no tray to come back from"
shown "$main" || fail "the window is no longer shown three seconds after the start"

iconic() {
  xprop -id "$1" WM_STATE | grep -q 'window state: Iconic' &&
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
}
xdotool windowminimize "$main"
wait_until "minimising did not minimise the window" iconic "$main"
sleep 1  # the program would hide the window on the next turn of its event loop
iconic "$main" || fail "the minimised window did not stay minimised"
in_task_bar "$main" || fail "the minimised window lost its task-bar entry"

xdotool windowactivate "$main"
wait_until "the minimised window could not be brought back" shown "$main"
wait_until "the window came back minimised" normal_state "$main"
running "$demo_pid" || fail "the program ended"

passed
