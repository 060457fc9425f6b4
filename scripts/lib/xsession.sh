# shellcheck shell=bash
# A private X session for running the program away from the user's display: Xvfb on a free display
# number, openbox as the window manager and trayer as the tray host. Source this file, then call
# xsession_start (or its three steps one by one). xsession_stop stops everything the session
# started and every process handed to xsession_keep; sourcing sets it as the EXIT trap, so a script
# with more to clean up calls it from its own EXIT trap.

xsession_pids=()

# Stopped first by xsession_stop: clients go before the servers they talk to.
xsession_keep() { xsession_pids=("$1" "${xsession_pids[@]}"); }

xsession_stop() {
  local pid
  for pid in "${xsession_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${xsession_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  xsession_pids=()
}

trap xsession_stop EXIT
# A test runner that gives up on a script ends it with a signal: the EXIT trap must run then too.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 seconds for the command that follows to succeed.
xsession_wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

xsession_start_server() {
  local number_file number
  number_file=$(mktemp)
  # Xvfb picks a display number nobody uses and writes it down: no race with another session
  # starting at the same time. Without -noreset it resets whenever its last client leaves, and a
  # client that connects meanwhile (the window manager, the tray host) is turned away.
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xsession_keep $!
  xsession_wait_for 10 grep -qx '[0-9][0-9]*' "$number_file"
  number=$(cat "$number_file")
  rm -f "$number_file"
  [[ -n $number ]] || { echo "xsession: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
  xsession_wait_for 10 xdpyinfo || { echo "xsession: Xvfb takes no connections" >&2; return 1; }
  unset WAYLAND_DISPLAY
  # Without a session bus Qt puts its icon into the X tray host rather than into a desktop's
  # notifier service elsewhere.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
}

xsession_start_window_manager() {
  openbox >/dev/null 2>&1 &
  xsession_keep $!
  xsession_wait_for 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' ||
    { echo "xsession: openbox did not start" >&2; return 1; }
}

xsession_tray_host_running() { xdotool search --class trayer >/dev/null 2>&1; }

xsession_start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
  xsession_keep $!
  xsession_wait_for 10 xsession_tray_host_running || { echo "xsession: trayer did not start" >&2; return 1; }
}

xsession_start() {
  xsession_start_server && xsession_start_window_manager && xsession_start_tray_host
}
