#!/usr/bin/env bash
# The program run natively under a Wayland compositor (weston, headless), its icon on the D-Bus tray
# of Xfce's panel (on its own X server: the tray host only meets the program on the session bus):
# - it reads the thermometer, writes KORVELIN.dat and shows the reading as the icon's tooltip;
# - its window is shown, and hidden one second after the start (the default settings);
# - the host's activation of the icon shows the window again; "Выход" ends it with status 0.
# What the window does is read from the program's own Wayland protocol log: a shown window is an
# xdg toplevel, a hidden one has none.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin status-notifier

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wayland-korvelin --idle-time=0 > "$work/weston.log" 2>&1 &
xsession_keep $!
wait_until "weston did not start" test -S "$XDG_RUNTIME_DIR/wayland-korvelin"

cat > "$work/thermometer.scenario" <<'SCENARIO'
0 plug t1 vendor="Acme" product="Thermo"
0 report t1 00 00 17 08 55 aa 00 00 00
SCENARIO
run=$work/run
# From here on nothing needs the X server: the program must not find it either.
unset DISPLAY
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-korvelin WAYLAND_DEBUG=client
start_demo "$run" "$work/thermometer.scenario"
protocol_count() { grep -cE "^\[ *[0-9.]+\] +-> $1" "$run/demo.log" || true; }
toplevels_made() { protocol_count 'xdg_surface@[0-9]+\.get_toplevel\('; }
toplevels_gone() { protocol_count 'xdg_toplevel@[0-9]+\.destroy\('; }
window_shown_once() { (($(toplevels_made) >= 1)); }
window_shown() { (($(toplevels_made) == $1 && $(toplevels_gone) == $1 - 1)); }
window_hidden() { (($(toplevels_made) == $1 && $(toplevels_gone) == $1)); }

wait_until "the icon was not registered with the D-Bus tray" status_notifier_item "$demo_pid"
item=$(status_notifier_item "$demo_pid")
wait_until "the window was not shown" window_shown_once
wait_until "the window did not hide by itself after the start" window_hidden 1
wait_until "the thermometer's 23.50 did not reach KORVELIN.dat" grep -q '23\.50' "$run/KORVELIN.dat"
reading_hint() { item_property "$item" ToolTip | grep -qF 'Korvelin\nТекущая температура: 23.50°C'; }
wait_until "the icon's tooltip is not the hint of the reading: $(item_property "$item" ToolTip)" reading_hint

item_call "$item" Activate 0 0 >/dev/null || fail "the icon does not take the host's activation"
wait_until "the host's activation of the icon did not show the window again" window_shown 2

exit_through_item_menu "$demo_pid" "$item"

passed
