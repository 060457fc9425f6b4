#!/usr/bin/env bash
# The broker goes away and comes back on the same port:
# - while it is down the program goes on reading, and says once that the connection was lost and
#   once that it is refused, though it tries again and again;
# - it connects again by itself (back-off 1, 2, 4 s ...), says "online" again and publishes the next
#   readings; readings taken while the broker was down are not sent afterwards (the new broker keeps
#   no state from before, so any state older than its start would be one).
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
start_open_broker "$work/before"

run=$work/run
mqtt_ini "$run"
start_demo "$run"
wait_until "the first reading was not published" received "$work/before" "$topic/state"
wait_until "the second reading was not written" test -s "$run/KORVELIN.dat"

stop_broker TERM
dat_before=$(cat "$run/KORVELIN.dat")
sleep 5
running "$demo_pid" || fail "the demo ended when the broker went away"
[[ $(cat "$run/KORVELIN.dat") != "$dat_before" ]] || fail "the demo stopped reading while the broker was down"

restarted=$(date +%s)
start_open_broker "$work/after"
wait_until -t 20 "no reading was published after the broker came back" received "$work/after" "$topic/state"
wait_until "the availability did not become online again" last_payload_is "$work/after" "$topic/availability" online
while read -r time; do
  (($(date -d "$time" +%s) >= restarted)) || fail "a reading of $time, taken while the broker was down, was sent"
done < <(payloads "$work/after" "$topic/state" | jq -r .time)

[[ $(lines_with "$run" 'connection lost') == 1 ]] || fail "the lost connection was not reported once: $(cat "$run/demo.log")"
[[ $(lines_with "$run" 'Connection refused') == 1 ]] || fail "the refusals were not reported once: $(cat "$run/demo.log")"
attempts=$(grep -c 'New connection from' "$(broker_log plain)")
((attempts >= 2)) || fail "the demo connected $attempts times"

passed
