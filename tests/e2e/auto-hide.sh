#!/usr/bin/env bash
# AutoHide=5: the window and its task-bar entry go five seconds after the start, and again five
# seconds after a double-click on the icon brought them back. Times are measured around the events
# they must follow (the start, the click) and the events they must precede (the window shown), so a
# slow machine stretches neither bound.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=5'
echo '# no thermometer' > "$work/nothing.scenario"
now() { echo "${EPOCHREALTIME/[.,]/}"; }  # microseconds
tenths_since() { echo $((($(now) - $1) / 100000)); }
in_seconds() { echo "$(($1 / 10)).$(($1 % 10)) s"; }

started=$(now)
start_demo "$run" "$work/nothing.scenario"
wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
shown_at=$(now)
wait_until "the icon was not embedded in the tray" tray_icon "$demo_pid"
wait_until -t 15 "the window did not hide by itself" hidden "$main"
since_start=$(tenths_since "$started")
since_shown=$(tenths_since "$shown_at")
((since_start >= 48)) || fail "the window hid $(in_seconds "$since_start") after the start, before 5 s"
((since_shown <= 70)) || fail "the window hid $(in_seconds "$since_shown") after it was shown, long after 5 s"
running "$demo_pid" || fail "the program ended when the window hid"

clicked=$(now)
double_click_icon "$demo_pid"
wait_until "a double-click on the icon did not bring the window back" shown "$main"
shown_at=$(now)
wait_until -t 15 "the window did not hide again" hidden "$main"
since_click=$(tenths_since "$clicked")
since_shown=$(tenths_since "$shown_at")
((since_click >= 48)) || fail "the window hid again $(in_seconds "$since_click") after the click, before 5 s"
((since_shown <= 70)) || fail "the window hid again $(in_seconds "$since_shown") after it came back, long after 5 s"

passed
