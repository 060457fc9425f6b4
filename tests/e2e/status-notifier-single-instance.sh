#!/usr/bin/env bash
# A refused second start on the D-Bus tray: while its box "Программа уже запущена!" is open, its
# icon's activation and every entry of its menu are asked for, and none shows a window of its own,
# opens a box or ends it; it ends with status 0 once the box is dismissed, and the first goes on.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin status-notifier

echo '# no thermometer' > "$work/nothing.scenario"
for run in first second; do write_ini "$work/$run" '[TIMERS]' 'AutoHide=0'; done
xprop -root -spy _NET_CLIENT_LIST > "$work/client-list.log" 2>/dev/null &
xsession_keep $!

start_demo "$work/first" "$work/nothing.scenario"
first=$demo_pid
wait_until "the first instance's window was not shown" main_window "$first"
first_main=$(main_window "$first")
wait_until "the first instance's window was not shown" shown "$first_main"

start_demo "$work/second" "$work/nothing.scenario"
second=$demo_pid
wait_until "the second start showed no box" message_box "$second"
box=$(message_box "$second")
wait_until "the second start's icon was not registered with the D-Bus tray" status_notifier_item "$second"
item=$(status_notifier_item "$second")

item_call "$item" Activate 0 0 >/dev/null || fail "the refused start's icon does not take the host's activation"
for caption in 'Восстановить' 'О программе' 'Выход'; do
  item_menu_choose "$item" "$caption" || fail "the refused start's menu has no \"$caption\" to click"
done
item_call "$item" Activate 0 0 >/dev/null || fail "the refused start stopped answering its host"
running "$second" || fail "the refused start ended while its box was open"
[[ $(message_box "$second") == "$box" ]] || fail "the refused start opened another box"
refused_start_ends "$second" "$box"
running "$first" || fail "the first instance ended"
shown "$first_main" || fail "the first instance's window is no longer shown"

passed
