# shellcheck shell=bash
# What the end-to-end scenarios share: a private X session (scripts/lib/xsession.sh), the demo run in
# working directories of its own, and what a user sees of it, read from the X server.
# A scenario sources this file, calls e2e_begin and then fails through `fail`; every process it
# started through start_demo or the session is stopped and its directories removed however it ends.
#   The demo is $KORVELIN_DEMO, else $KORVELIN_BUILD_DIR/tools/korvelin-demo, else build/tools/korvelin-demo.
set -euo pipefail
# The scenarios read the demo's Russian texts through gdbus and others, which under the C locale (a
# machine or container without LANG) print every non-ASCII character as "?". Every Debian has C.UTF-8.
export LC_ALL=C.UTF-8

e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/lib/xsession.sh
source "$e2e_root/scripts/lib/xsession.sh"

e2e_name=$(basename "$0" .sh)
# What the programs started through start_demo and start_service get in their environment besides
# this shell's (under_locale gives them a locale).
program_env=()
demo=${KORVELIN_DEMO:-${KORVELIN_BUILD_DIR:-$e2e_root/build}/tools/korvelin-demo}
work=

fail() {
  local log
  echo "$e2e_name: FAILED: $*" >&2
  if [[ -n $work ]]; then
    for log in "$work"/*/demo.log "$work"/*/service.log; do
      [[ -s $log ]] && sed "s|^|  $(basename "$(dirname "$log")"): |" "$log" >&2
    done
  fi
  exit 1
}

passed() { echo "$e2e_name: passed"; }

# wait_until [-t SECONDS] DESCRIPTION COMMAND...: waits (ten seconds unless told) for the command to
# succeed, else fails with the description.
wait_until() {
  local limit=10
  if [[ $1 == -t ]]; then
    limit=$2
    shift 2
  fi
  local what=$1
  shift
  xsession_wait_for "$limit" "$@" || fail "$what"
}

# The demo's instance mark: in the scenario's own place (see e2e_begin), so a scenario never meets
# another run's demo nor a Korvelin the user runs meanwhile.
# The lock is named after the machine, since a home shared over NFS is seen by several.
instance_mark() { echo "$KORVELIN_DEMO_INSTANCE_DIR/KORVELIN_some_big_big_unique_atom_name@$(hostname)"; }
instance_mark_free() { local mark; mark=$(instance_mark); [[ ! -e $mark ]] || flock -n "$mark" true; }

# e2e_begin [TRAY]: the session with its tray host: trayer's X11 tray unless TRAY says "none" (no
# notification area at all) or "status-notifier" (a session bus and Xfce's panel, a D-Bus tray host).
# shellcheck disable=SC2120 # the trayer session unless told otherwise
e2e_begin() {
  local tray=${1:-x11}
  [[ -x $demo ]] || { echo "$e2e_name: $demo is not built" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'xsession_stop; rm -rf "$work"' EXIT
  mkdir -m 700 "$work/instance"
  export KORVELIN_DEMO_INSTANCE_DIR=$work/instance
  case $tray in
    x11) xsession_start || fail "the X session did not start" ;;
    none) { xsession_start_server && xsession_start_window_manager; } || fail "the X session did not start" ;;
    status-notifier)
      { xsession_start_server && xsession_start_window_manager && xsession_start_bus "$work/bus" &&
        xsession_start_status_notifier_host "$work/desktop"; } || fail "the X session with a D-Bus tray did not start"
      ;;
    *) fail "no such tray: $tray" ;;
  esac
}

# write_ini DIRECTORY LINE...: a KORVELIN.ini there, saved as a Windows editor would: Windows-1251
# with CR LF line ends.
write_ini() {
  local dir=$1
  shift
  mkdir -p "$dir"
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t WINDOWS-1251 > "$dir/KORVELIN.ini"
}

# start_demo DIRECTORY [SCENARIO]: the demo, started in the directory (made if missing), writing its
# output to demo.log there; its process id is left in demo_pid.
start_demo() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && exec env "${program_env[@]}" "$demo" "$@" > demo.log 2>&1) &
  demo_pid=$!
  xsession_keep "$demo_pid"
}
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

# Windows, by their decimal ids. An empty id would make xwininfo wait for a click: refused.
windows_of() { xdotool search --pid "$1" 2>/dev/null || true; }
window_info() {
  [[ -n $1 ]] || return 1
  xwininfo -id "$@"
}
geometry_of() { window_info "$1" | awk '/Absolute upper-left|^ *Width:|^ *Height:/ {printf "%s ", $NF} END {print ""}'; }
viewable() { window_info "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
in_task_bar() { xprop -root _NET_CLIENT_LIST | grep -qiw "$(printf '0x%x' "$1")"; }
shown() { viewable "$1" && in_task_bar "$1"; }
hidden() { ! viewable "$1" && ! in_task_bar "$1"; }
normal_state() { xprop -id "$1" WM_STATE | grep -q 'window state: Normal'; }
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.* = //p'; }
captioned_korvelin() { [[ $(xprop -id "$1" WM_NAME 2>/dev/null) == *' = "Korvelin"' ]]; }
settled() {
  local before
  before=$(geometry_of "$1")
  sleep 0.2
  [[ $(geometry_of "$1") == "$before" ]]
}

# The main window of the demo with process id $1: captioned Korvelin, and of the plain normal type
# (its boxes are dialogs, its icon's window is typed as an override first).
main_window() {
  local window
  for window in $(windows_of "$1"); do
    if captioned_korvelin "$window" && [[ $(window_type "$window") == _NET_WM_WINDOW_TYPE_NORMAL ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# A message box of the demo with process id $1, while it is shown.
message_box() {
  local window
  for window in $(windows_of "$1"); do
    if viewable "$window" && [[ $(window_type "$window") == _NET_WM_WINDOW_TYPE_DIALOG* ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# The text of a message box: a triple-click selects it, as a user would to copy it.
message_text() {
  local x y w h
  read -r x y w h < <(geometry_of "$1")
  xdotool mousemove $((x + w / 2)) $((y + 15)) click --repeat 3 --delay 60 1
  xclip -o -selection primary
}

# refused_start_ends PID BOX: the refused start with process id PID showed no window besides its box
# BOX (and its icon) to the window manager, whose client list "$work/client-list.log" holds, and
# ends with status 0 once the box is dismissed.
refused_start_ends() {
  local second=$1 box=$2 window
  for window in $(windows_of "$second"); do
    [[ $window == "$box" ]] && continue
    ! grep -qiw "$(printf '0x%x' "$window")" "$work/client-list.log" ||
      fail "the refused start showed a window besides its box: $(xprop -id "$window" WM_NAME)"
  done
  xdotool windowactivate --sync "$box" key Return
  wait_until "the second start did not end after its box was dismissed" ended "$second"
  wait "$second" || fail "the refused start ended with status $?"
}

# The icon window of the demo with process id $1, once the tray host has embedded and mapped it.
tray_icon() {
  local window parent
  for window in $(windows_of "$1"); do
    viewable "$window" || continue
    parent=$window
    while parent=$(window_info "$parent" -children | awk '/Parent window id/ {print $4}') && [[ $parent != 0x0 ]]; do
      if xprop -id "$parent" WM_CLASS 2>/dev/null | grep -q '"trayer"'; then
        echo "$window"
        return 0
      fi
    done
  done
  return 1
}

# The number of icons in the tray host: its panel window holds one slot window for each.
tray_icon_count() {
  local window
  for window in $(xdotool search --class trayer); do
    if [[ $(xprop -id "$window" WM_NAME) == *' = "panel"' ]]; then
      window_info "$window" -children | grep -Ec '^ +0x[0-9a-f]+ .* ([2-9]|[1-9][0-9]+)x[0-9]+\+' || true
      return 0
    fi
  done
  return 1
}
tray_empty() { (($(tray_icon_count) == 0)); }

# Popups (menus, hints, boxes): viewable windows of the demo $1 other than its main window and icon.
popups() {
  local window main icon
  main=$(main_window "$1" || true)
  icon=$(tray_icon "$1" || true)
  for window in $(windows_of "$1"); do
    [[ $window == "$main" || $window == "$icon" ]] && continue
    if viewable "$window"; then echo "$window"; fi
  done
}
popup_open() { [[ -n $(popups "$1") ]]; }
no_popup() { [[ -z $(popups "$1") ]]; }

point_at() {
  local x y w h
  read -r x y w h < <(geometry_of "$1")
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
}
point_away() { xdotool mousemove 10 400; }
double_click() {
  point_at "$1"
  xdotool click --repeat 2 --delay 80 1
}
double_click_icon() {
  local icon
  icon=$(tray_icon "$1") || fail "the icon is not in the tray"
  double_click "$icon"
}
right_click_icon() {
  local icon
  icon=$(tray_icon "$1") || fail "the icon is not in the tray"
  point_at "$icon"
  xdotool click 3
}

# Pictures of a window's client area, or of a part of it given as WIDTHxHEIGHT+X+Y.
client_pixels() {
  local crop=${2:-}
  if [[ -n $crop ]]; then
    import -window "$1" -crop "$crop" +repage -depth 8 rgb:-
  else
    import -window "$1" -depth 8 rgb:-
  fi
}
picture_of() { client_pixels "$@" | md5sum | cut -d' ' -f1; }
# The picture once two taken a moment apart agree: a window is mapped before it is painted.
steady_picture_of() {
  local before after
  after=$(picture_of "$@")
  for _ in {1..50}; do
    before=$after
    sleep 0.1
    after=$(picture_of "$@")
    [[ $after == "$before" ]] && break
  done
  echo "$after"
}
# How many pixels of a part of the window are clearly blue or teal (blue well above red): the
# colours of enabled boxes and captions, which the disabled look draws in grey.
bluish_pixels() { client_pixels "$1" "$2" | od -An -v -tu1 -w3 | awk '$3 - $1 > 64 {n++} END {print n + 0}'; }

# A timestamp of the program's files ("DD.MM.YYYY, HH:MM:SS") in seconds since the epoch.
stamp_seconds() {
  local day month year time
  IFS='., ' read -r day month year time <<< "$1"
  date -d "$year-$month-$day $time" +%s
}

# The program's users' own locales, both with a decimal comma: what a machine installed in Russian
# hands every login and service, and a second one to tell a locale's habit from Russian's.
# shellcheck disable=SC2034 # the scenarios'
users_locales=(ru_RU.UTF-8 de_DE.UTF-8)

# make_locale NAME: the locale made with localedef into the scenario's folder, so no machine needs it
# generated; it must write a decimal comma, or the scenario would prove nothing.
make_locale() {
  mkdir -p "$work/locales"
  localedef -i "${1%%.*}" -f UTF-8 "$work/locales/$1" 2> "$work/localedef.log" ||
    fail "localedef could not make $1: $(cat "$work/localedef.log")"
  [[ $(under_locale "$1" locale decimal_point) == , ]] || fail "$1 writes no decimal comma"
}
# under_locale NAME COMMAND...: the command, and the programs it starts through start_demo or
# start_service, with the locale made by make_locale. Through LC_ALL, which outweighs whatever LC_* the
# caller's session sets, as LANG alone does where systemd starts a service; given only to the programs,
# since this shell cannot load a locale from LOCPATH.
under_locale() {
  local program_env=(LC_ALL="$1" LOCPATH="$work/locales")
  if [[ $(type -t "$2") == function ]]; then "${@:2}"; else env "${program_env[@]}" "${@:2}"; fi
}
# runs_under PID NAME: the process took its numbers from the locale (glibc maps the file it loaded).
runs_under() { grep -qF "$work/locales/$2/LC_NUMERIC" "/proc/$1/maps"; }

# stamped FILE: a reading file with the time stamp at each line's start replaced by "DATE, TIME, ".
stamped() { LC_ALL=C sed -E 's/^[0-3][0-9]\.[01][0-9]\.[0-9]{4}, [0-2][0-9]:[0-5][0-9]:[0-5][0-9], /DATE, TIME, /' "$1"; }

# same_bytes FILE EXPECTED: the file holds exactly the bytes of EXPECTED (printf %b escapes).
same_bytes() {
  cmp -s "$1" <(printf '%b' "$2") ||
    fail "$1 holds \"$(cat -v "$1" 2>/dev/null)\" instead of \"$(printf '%b' "$2" | cat -v)\" (as cat -v shows them)"
}

# The D-Bus tray (a session started with e2e_begin status-notifier), driven as its host drives it.
# The items registered with the host's watcher, one a line, each as the watcher names it: a bus name,
# and the object's path after it unless the item sits at the usual one.
status_notifier_items() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -o "'[^']*'" | tr -d "'"
}
item_bus_name() { echo "${1%%/*}"; }
item_path() { if [[ $1 == */* ]]; then echo "/${1#*/}"; else echo /StatusNotifierItem; fi; }
# The item of the demo with process id $1, told by the process that owns its bus name.
status_notifier_item() {
  local item
  for item in $(status_notifier_items); do
    if [[ $(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.GetConnectionUnixProcessID "$(item_bus_name "$item")" 2>/dev/null) == "(uint32 $1,)" ]]; then
      echo "$item"
      return 0
    fi
  done
  return 1
}
# item_call ITEM METHOD ARGUMENT...: a method of the item, as the host calls it (Activate X Y is its
# primary click).
item_call() {
  local item=$1 method=$2
  shift 2
  gdbus call --session -d "$(item_bus_name "$item")" -o "$(item_path "$item")" -m "org.kde.StatusNotifierItem.$method" "$@"
}
item_property() {
  gdbus call --session -d "$(item_bus_name "$1")" -o "$(item_path "$1")" \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$2"
}
# item_menu_choose ITEM CAPTION: the item's menu, read and clicked through com.canonical.dbusmenu as
# the panel does: the layout, the menu about to be shown, then a click on the entry with the caption.
item_menu_choose() {
  local item=$1 caption=$2 name menu layout entry
  name=$(item_bus_name "$item")
  menu=$(item_property "$item" Menu | grep -o "/[^']*") || return 1
  layout=$(gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]') || return 1
  entry=$(grep -oP "\(\K[0-9]+(?=, \{[^}]*'label': <'$caption'>)" <<< "$layout") || return 1
  gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.AboutToShow 0 >/dev/null &&
    gdbus call --session -d "$name" -o "$menu" -m com.canonical.dbusmenu.Event -- "$entry" clicked '<0>' 0 >/dev/null
}

no_status_notifier_item() { [[ -z $(status_notifier_items) ]]; }

# exit_through_item_menu PID ITEM: the item's "Выход" ends the demo with process id PID with status 0,
# and its icon leaves the D-Bus tray.
exit_through_item_menu() {
  item_menu_choose "$2" 'Выход' || fail "the menu has no \"Выход\" to click"
  wait_until "\"Выход\" did not end the program" ended "$1"
  wait "$1" || fail "the program ended with status $?"
  wait_until "the icon stayed in the D-Bus tray after the program ended" no_status_notifier_item
}

notification_server_up() {
  [[ $(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications) == '(true,)' ]]
}

# A real notification server on the session's bus (a session started with xsession_start_bus): dunst,
# with a home of its own under $1 so no user's settings reach it. dbus-monitor writes down every
# Notify call that reaches it into $1/notify.log.
start_notification_server() {
  local home=$1
  mkdir -p "$home/.config"
  dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    > "$home/notify.log" 2>&1 &
  xsession_keep $!
  wait_until "dbus-monitor did not start" grep -q NameAcquired "$home/notify.log"
  HOME=$home XDG_CONFIG_HOME=$home/.config dunst >/dev/null 2>&1 &
  xsession_keep $!
  wait_until "dunst did not take the notification service" notification_server_up
}
# The Notify calls written down in $1/notify.log, one a line: application, summary, body, then the
# urgency byte, separated by "|".
notify_calls() {
  awk '/^[a-z]/ {if (call) print call; notify = /member=Notify/; n = 0; call = ""; urgency = 0; next}
       notify && /^   string / {n++; sub(/^   string "/, ""); sub(/"$/, ""); if (n == 1 || n == 3 || n == 4) call = call (call ? "|" : "") $0}
       /string "urgency"/ {urgency = 1; next}
       urgency && /byte/ {call = call "|" $NF; urgency = 0}
       END {if (call) print call}' "$1/notify.log"
}
notify_calls_at_least() { (($(notify_calls "$1" | wc -l) >= $2)); }

# expect_notifications DIRECTORY QUIET EXPECTED: the server started by start_notification_server
# DIRECTORY gets the Notify calls EXPECTED (one a line, as notify_calls writes them) within a minute,
# and none more in the QUIET seconds after them.
expect_notifications() {
  local dir=$1 quiet=$2 expected=$3 count received
  count=$(wc -l <<< "$expected")
  xsession_wait_for 60 notify_calls_at_least "$dir" "$count" ||
    fail "the notification server did not get $count notifications: $(notify_calls "$dir")"
  sleep "$quiet"
  received=$(notify_calls "$dir")
  [[ $received == "$expected" ]] || fail "the notification server got
$received
instead of
$expected"
}

# start_desktop_theme THEME: Xfce's settings daemon on the session's bus (xsession_start_bus first),
# with THEME (Adwaita-dark, say) as the desktop's theme; programs started with XDG_CURRENT_DESKTOP=XFCE
# follow it, through Qt's GTK theme, as on an Xfce desktop.
start_desktop_theme() {
  xsession_start_xfce "$work/desktop" xsettings xfsettingsd --no-daemon --replace <<XSETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xsettings" version="1.0">
  <property name="Net" type="empty">
    <property name="ThemeName" type="string" value="$1"/>
  </property>
</channel>
XSETTINGS
  sleep 2  # until it holds the XSETTINGS selection, which no tool here can ask after
}
