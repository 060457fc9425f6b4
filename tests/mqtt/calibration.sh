#!/usr/bin/env bash
# korvelind with [CALIBRATION] through two points on a real broker: <Topic>/state carries the
# corrected reading as temperature and text, and the sensor's own value as "raw"; Home Assistant's
# discovery config still reads the temperature.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin
start_open_broker "$work/seen"

run=$work/run
mqtt_ini "$run" '[CALIBRATION]' 'Read1=20' 'True1=21' 'Read2=30' 'True2=32'
cat > "$work/sensor.scenario" <<'SCENARIO'
0 plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3 report sensor 00 01 05 00 55 aa 00 00 00    # -5.0
SCENARIO
start_service "$run" "$work/sensor.scenario"
states() { payloads "$work/seen" "$topic/state" | jq -c '[.temperature, .raw, .text]' | paste -sd ' '; }
both_told() { [[ $(states) == *'[-6.5,-5,"-6.50"]'* ]]; }
wait_until -t 20 "the two readings were not published: $(states)" both_told
[[ $(states) == '[24.8,23.5,"24.85"] [-6.5,-5,"-6.50"]' ]] || fail "the states published: $(states)"
config=$(retained "$(grep -o '^homeassistant/sensor/[^ ]*/config' "$work/seen" | head -n 1)")
[[ $(jq -r .value_template <<< "$config") == '{{ value_json.temperature }}' ]] || fail "the discovery config: $config"
kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "SIGTERM ended the service with status $status"
passed
