# A private X session for running the program without a display: Xvfb on a free display number,
# openbox as the window manager and trayer as the tray host. Source this file, then call
# xsession_start; everything it started is stopped by xsession_stop (also set as an EXIT trap).

xsession_pids=()

xsession_stop() {
  local pid
  for pid in "${xsession_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${xsession_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  xsession_pids=()
}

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

xsession_start() {
  local number
  for number in $(seq 90 199); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xsession_pids+=($!)
    if xsession_wait_for 10 xdpyinfo -display ":$number"; then
      export DISPLAY=":$number"
      break
    fi
    xsession_stop
  done
  [[ -n ${DISPLAY:-} ]] || { echo "no free X display" >&2; return 1; }
  unset WAYLAND_DISPLAY
  trap xsession_stop EXIT

  openbox >/dev/null 2>&1 &
  xsession_pids+=($!)
  xsession_wait_for 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
  xsession_pids+=($!)
  xsession_wait_for 10 bash -c 'xprop -root | grep -q "_NET_SYSTEM_TRAY_S[0-9]*"' ||
    xsession_wait_for 10 bash -c 'xdotool search --class trayer'
}
