#!/usr/bin/env bash
# A StatusNotifierWatcher on the session bus with no host registered (a desktop whose panel is not
# running): the icon goes to the X11 tray, and there it behaves as on any X11 tray: a single click
# does nothing, a double-click brings the hidden window back.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
xsession_start_bus "$work/bus" || fail "the session bus did not start"
# Debian's own Python, which python3-gi serves, whatever python3 comes first on the PATH
/usr/bin/python3 "$(dirname "$0")/watcher-without-host.py" &
xsession_keep $!
watcher_up() { gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
  -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered; }
wait_until "the watcher did not come on the bus" watcher_up
! xsession_status_notifier_host_running || fail "the watcher says a host is registered"

start_demo "$work/run"
wait_until "the icon was not embedded in the X11 tray" tray_icon "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the window did not hide into the X11 tray one second after the start" hidden "$main"

point_at "$(tray_icon "$demo_pid")"
xdotool click 1
! xsession_wait_for 1 shown "$main" || fail "a single click on the icon brought the window back"
double_click_icon "$demo_pid"
wait_until "a double-click on the icon did not bring the window back" shown "$main"

passed
