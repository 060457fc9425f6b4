#!/usr/bin/env bash
# A program killed while it publishes (kill -9: no goodbye of its own): the broker tells the
# availability topic "offline" through the last will, and the retained state keeps the last reading.
# Discovery is turned off here (Discovery=0): no config is ever published.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
start_open_broker "$work/seen"

run=$work/run
mqtt_ini "$run" Discovery=0
start_demo "$run"
wait_until "the drifting thermometer's reading was not published" received "$work/seen" "$topic/state"
wait_until "the availability did not become online" last_payload_is "$work/seen" "$topic/availability" online

kill -KILL "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
wait_until "the broker did not tell the last will" last_payload_is "$work/seen" "$topic/availability" offline
[[ $(retained "$topic/availability") == offline ]] || fail "the last will's offline is not retained"
[[ $(retained "$topic/state" | jq -r .text) =~ ^2[234]\. ]] || fail "the last reading is not retained"
! received "$work/seen" 'homeassistant/[^ ]*' || fail "a discovery config was published with Discovery=0"

passed
