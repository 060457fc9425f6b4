#!/usr/bin/env bash
# The reading drawn as the tray icon on the D-Bus tray (Xfce's panel), with [VIEW] TrayTemperature=1:
# - before the first reading the item's pictures are the program's;
# - each reading's whole degrees replace them, in every size the item offers, and a reading with
#   other whole degrees gives other pictures;
# - unplugged, the item shows the program's pictures again.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin status-notifier

run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' '[VIEW]' 'TrayTemperature=1'
start_demo "$run" "$e2e_root/tests/e2e/tray-temperature.scenario"
wait_until "the icon was not registered with the D-Bus tray" status_notifier_item "$demo_pid"
item=$(status_notifier_item "$demo_pid")

# The pictures the host draws the item from: IconPixmap, one ARGB image per size.
pixmaps() { item_property "$item" IconPixmap; }
pictures() { pixmaps | md5sum | cut -d' ' -f1; }
pictures_other_than() { [[ $(pictures) != "$1" ]]; }
pictures_are() { [[ $(pictures) == "$1" ]]; }
sizes() { pixmaps | grep -oE '\(([0-9]+), \1, ' | sort -u; }

program_pictures=$(pictures)
wait_until -t 20 "the first reading did not change the item's pictures" pictures_other_than "$program_pictures"
first_number=$(pictures)
(($(sizes | wc -l) > 1)) || fail "the number came in one size only: $(sizes | tr -d '\n')"
wait_until -t 20 "a reading of other whole degrees did not change the item's pictures" \
  pictures_other_than "$first_number"
pictures_other_than "$program_pictures" || fail "-5.50 was drawn as the program's picture"
wait_until -t 20 "unplugging did not bring the program's pictures back" pictures_are "$program_pictures"
running "$demo_pid" || fail "the demo ended"
passed
