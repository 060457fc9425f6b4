#!/usr/bin/env bash
# korvelind publishes as the window does, and its log tells the broker reached, lost and reached again;
# SIGTERM ends it with status 0 after it told the availability topic "offline" itself.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin
start_open_broker "$work/seen"

run=$work/run
mqtt_ini "$run" Discovery=0
start_service "$run" "$e2e_root/tests/util/steady.scenario"
broker="MQTT broker 127.0.0.1:$broker_port"
wait_until "the broker was not said to be reached" said "$run" "$broker: connected"
wait_until "the reading was not published" received "$work/seen" "$topic/state"
wait_until "the availability did not become online" last_payload_is "$work/seen" "$topic/availability" online

stop_broker TERM
wait_until "the lost connection was not told" said "$run" "$broker: connection lost; retrying"
start_open_broker "$work/after"
connected_twice() { [[ $(grep -cxF "korvelind: $broker: connected" "$run/service.log") == 2 ]]; }
wait_until -t 20 "the broker was not said to be reached again" connected_twice
wait_until "the availability did not become online again" last_payload_is "$work/after" "$topic/availability" online

kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "SIGTERM ended the service with status $status"
[[ $(retained "$topic/availability") == offline ]] || fail "the service did not leave \"offline\" retained"
grep -q "Client .* disconnected\.$" "$(broker_log plain)" ||
  fail "the service did not disconnect itself (the will told the offline instead)"

passed
