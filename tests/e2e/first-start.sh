#!/usr/bin/env bash
# A first start, as a user meets the program:
# - the window "Korvelin" is shown with a 262 x 163 client area, centred on the screen, and the icon
#   is embedded in the tray;
# - of two devices the one that a Windows-1251 KORVELIN.ini names is watched;
# - after the second reading KORVELIN.dat holds the time of the first and the reading with °C, and
#   KORVELIN.csv (Counter=1) its line: Windows-1251, CR LF, byte for byte.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

run=$work/run
write_ini "$run" '[HID]' 'ProductName=Термометр' '[TIMERS]' 'AutoHide=0' 'Counter=1'
cat > "$work/two-devices.scenario" <<'EOF'
0 plug keyboard vendor="Acme" product="Keyboard" vid=1133 pid=49948
0 report keyboard 00 00 0a 00 55 aa 00 00 00
0 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
EOF
started=$(date +%s)
start_demo "$run" "$work/two-devices.scenario"

wait_until "the main window was not created" main_window "$demo_pid"
main=$(main_window "$demo_pid")
wait_until "the main window was not shown" shown "$main"
wait_until "the main window did not settle" settled "$main"
read -r x y width height < <(geometry_of "$main")
((width == 262 && height == 163)) || fail "the client area is ${width} x ${height}, not 262 x 163"
IFS=', ' read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.* = //')
read -r screen_width screen_height < <(xwininfo -root | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}')
centre_x=$(((x - left) + (left + width + right) / 2))
centre_y=$(((y - top) + (top + height + bottom) / 2))
within() { (($1 - $2 <= $3 && $2 - $1 <= $3)); }
{ within "$centre_x" $((screen_width / 2)) 8 && within "$centre_y" $((screen_height / 2)) 8; } ||
  fail "the window's centre is at $centre_x, $centre_y, not at the screen's $((screen_width / 2)), $((screen_height / 2))"
wait_until "the icon was not embedded in the tray" tray_icon "$demo_pid"

wait_until -t 15 "no KORVELIN.dat after the second reading" test -s "$run/KORVELIN.dat"
written=$(date +%s)
wait_until "no KORVELIN.csv after the second reading with Counter=1" test -s "$run/KORVELIN.csv"
stamp=$(head -c 20 "$run/KORVELIN.dat")
[[ $stamp =~ ^[0-3][0-9]\.[01][0-9]\.[0-9]{4},\ [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] ||
  fail "KORVELIN.dat does not start with a timestamp: $(cat -v "$run/KORVELIN.dat")"
taken=$(stamp_seconds "$stamp")
((started <= taken && taken <= written - 1)) ||
  fail "the stamp $stamp is not that of the first reading, between the start and a reading before the file"
same_bytes "$run/KORVELIN.dat" "$stamp, 23.50\xb0C\r\n"
same_bytes "$run/KORVELIN.csv" "$stamp, 23.50\r\n"
(($(stat -c %s "$run/KORVELIN.dat") == 31)) || fail "KORVELIN.dat is not 31 bytes long"

passed
