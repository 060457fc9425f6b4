#!/usr/bin/env bash
# The reading drawn as the tray icon, with [VIEW] TrayTemperature=1, under trayer:
# - before the first reading the icon shows the program's picture;
# - each reading's whole degrees replace it, and a reading with other whole degrees gives another
#   picture;
# - unplugged, the icon shows the program's picture again.
# With KORVELIN_PICTURES set to a folder, the icon with a number is saved there as
# tray-temperature.png (the README's picture of it), the tray bar enlarged four times.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' '[VIEW]' 'TrayTemperature=1'
start_demo "$run" "$e2e_root/tests/e2e/tray-temperature.scenario"
wait_until "the icon was not embedded in the tray" tray_icon "$demo_pid"
icon=$(tray_icon "$demo_pid")
point_away

# Trayer maps the icon before Qt paints it: the program's picture is the one a moment later.
sleep 2
program_picture=$(steady_picture_of "$icon")
picture_other_than() { [[ $(steady_picture_of "$icon") != "$1" ]]; }
wait_until -t 20 "the first reading did not change the icon's picture" picture_other_than "$program_picture"
first_number=$(steady_picture_of "$icon")
if [[ -n ${KORVELIN_PICTURES:-} ]]; then
  read -r x y w h < <(geometry_of "$icon")
  import -window root -crop "$((w + 16))x$((h + 8))+$((x - 8))+$((y - 4))" +repage -filter point -resize 400% \
    -strip "$KORVELIN_PICTURES/tray-temperature.png"
fi
wait_until -t 20 "a reading of other whole degrees did not change the icon's picture" picture_other_than "$first_number"
[[ $(steady_picture_of "$icon") != "$program_picture" ]] || fail "-5.50 was drawn as the program's picture"
wait_until -t 20 "unplugging did not bring the program's picture back" \
  bash -c "[[ \$(import -window $icon -depth 8 rgb:- | md5sum | cut -d' ' -f1) == $program_picture ]]"
running "$demo_pid" || fail "the demo ended"
passed
