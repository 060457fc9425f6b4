# shellcheck shell=bash
# A private X session for running the program away from the user's display: Xvfb on a free display
# number, openbox as the window manager and trayer as the tray host. Source this file, then call
# xsession_start (or its three steps one by one). For the D-Bus tray, xsession_start_bus and
# xsession_start_status_notifier_host give the session its own bus and Xfce's panel instead of trayer. xsession_stop stops everything the session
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

# Openbox announces itself on the root window well before it takes windows in: one mapped meanwhile
# is never managed (not shown, no task-bar entry). Its startup command, which removes the mark, runs
# once it takes them.
xsession_start_window_manager() {
  local mark
  mark=$(mktemp)
  openbox --startup "rm $mark" >/dev/null 2>&1 &
  xsession_keep $!
  xsession_wait_for 10 test ! -e "$mark" || { rm -f "$mark"; echo "xsession: openbox did not start" >&2; return 1; }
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

# A session bus of the session's own. It starts no service by itself: what a test needs, it starts and
# stops, and nothing reaches for the user's home or for services outside the session.
xsession_start_bus() {
  local dir=$1 address_file
  mkdir -p "$dir"
  cat > "$dir/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
  address_file=$dir/bus.address
  dbus-daemon --nofork --config-file="$dir/bus.conf" --print-address=3 3>"$address_file" 2>/dev/null &
  xsession_keep $!
  xsession_wait_for 10 grep -q '^unix:' "$address_file" || { echo "xsession: dbus-daemon did not start" >&2; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
}

xsession_status_notifier_host_running() {
  [[ $(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered) == '(<true>,)' ]]
}

# xsession_start_xfconf HOME: Xfce's settings store on the session's bus, its files in a home under
# HOME; xsession_desktop_env is the environment Xfce's programs run in beside it.
xsession_start_xfconf() {
  xsession_desktop_env=(env HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_CACHE_HOME="$1/.cache"
    XDG_DATA_HOME="$1/.local/share" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1)
  "${xsession_desktop_env[@]}" /usr/lib/*/xfce4/xfconf/xfconfd >/dev/null 2>&1 &
  xsession_keep $!
}

# xsession_start_xfce HOME CHANNEL PROGRAM...: one of Xfce's programs with its settings channel
# CHANNEL, read from stdin as xfconf keeps it, in the settings store of xsession_start_xfconf HOME; its
# output goes to HOME/CHANNEL.log and its process id is left in xsession_xfce_pid.
xsession_start_xfce() {
  local home=$1 channel=$2 channels=$1/.config/xfce4/xfconf/xfce-perchannel-xml
  shift 2
  mkdir -p "$channels"
  cat > "$channels/$channel.xml"
  xsession_start_xfconf "$home"
  "${xsession_desktop_env[@]}" "$@" > "$home/$channel.log" 2>&1 &
  xsession_xfce_pid=$!
  xsession_keep "$xsession_xfce_pid"
}

# Xfce's panel with only its Status Tray, which hosts D-Bus (StatusNotifierItem) icons and embeds X11
# ones, on a bar along the top; it and its settings daemon keep their files in a home under $1.
xsession_start_status_notifier_host() {
  local pid
  xsession_start_xfce "$1" xfce4-panel xfce4-panel <<'PANEL'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
PANEL
  pid=$xsession_xfce_pid
  xsession_wait_for 20 xsession_status_notifier_host_running ||
    { echo "xsession: xfce4-panel's Status Tray did not start" >&2; return 1; }
  # The Status Tray runs in a process of its own under the panel.
  for pid in $(pgrep -P "$pid"); do xsession_keep "$pid"; done
}
