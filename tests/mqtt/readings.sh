#!/usr/bin/env bash
# A thermometer's readings on a real broker (anonymous, plain TCP):
# - the discovery config is retained under homeassistant/sensor/<object id>/config, with every field
#   Home Assistant needs (unique id from the machine and the sensor's ids, model and manufacturer from
#   its strings, the state and availability topics);
# - <Topic>/state gets every valid reading in order, as the temperature charted and the text shown,
#   with the local time and its offset: the decoding examples, one after another;
# - <Topic>/availability says "offline" before the first reading, "online" with it, "offline" again
#   when the sensor reports itself absent, and keeps "offline" after the program ends;
# - nothing about MQTT is written to stderr.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
start_open_broker "$work/seen"

run=$work/run
mqtt_ini "$run"
# A reading every 2 s from 2 s after the attach; each report is set a second before it is read.
cat > "$work/examples.scenario" <<'EOF2'
0  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3  report sensor 00 00 17 00 55 aa 00 00 00    # 23.0
5  report sensor 00 00 17 01 55 aa 00 00 00    # 23.06
7  report sensor 00 00 17 0f 55 aa 00 00 00    # 23.93
9  report sensor 00 01 05 08 55 aa 00 00 00    # -5.50
11 report sensor 00 01 00 01 55 aa 00 00 00    # -0.06
13 report sensor 00 02 0a 04 55 aa 00 00 00    # 10.25
15 report sensor 00 00 ff 00 55 aa 00 00 00    # 255.0
17 report sensor 00 00 17 10 55 aa 00 00 00    # 23.100
19 report sensor 00 01 ff 00 55 aa 00 00 00    # sensor absent
21.5 quit
EOF2
started=$(date +%s)
start_demo "$run" "$work/examples.scenario"

wait_until "no discovery config was retained" received "$work/seen" 'homeassistant/sensor/[^ ]*/config'
config_topic=$(grep -o '^homeassistant/sensor/[^ ]*/config' "$work/seen" | head -n 1)
config=$(retained "$config_topic")
machine=$(hostname)
object_id=$(printf 'korvelin_%s_16c0_05df' "$machine" | tr -c 'A-Za-z0-9\n' '_')
[[ $config_topic == "homeassistant/sensor/$object_id/config" ]] || fail "the config's topic is $config_topic"
check_config() {
  jq -e --arg id "$object_id" --arg machine "$machine" --arg topic "$topic" '
    .name == "Temperature" and .unique_id == $id and .state_topic == "\($topic)/state" and
    .value_template == "{{ value_json.temperature }}" and .device_class == "temperature" and
    .unit_of_measurement == "°C" and .state_class == "measurement" and
    .availability_topic == "\($topic)/availability" and
    .device == {name: "Korvelin \($machine)", model: "Термометр", manufacturer: "Korvelin", identifiers: [$id]}
  ' <<< "$config" > /dev/null
}
check_config || fail "the retained config is not as Home Assistant needs it: $config"

wait_until -t 40 "the demo did not end" ended "$demo_pid"
wait "$demo_pid" || fail "the demo ended with status $?"
ended_at=$(date +%s)

expected=$'23.5 23.50\n23 23.0\n23 23.06\n23.9 23.93\n-5.5 -5.50\n0 -0.06\n10.2 10.25\n255 255.0\n24 23.100'
states=$(payloads "$work/seen" "$topic/state")
got=$(jq -r '"\(.temperature) \(.text)"' <<< "$states")
[[ $got == "$expected" ]] || fail "the states were"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
[[ $(jq -c 'keys' <<< "$states" | sort -u) == '["temperature","text","time"]' ]] ||
  fail "a state holds other fields than temperature, text and time: $states"
offset=$(date +%:z)
while read -r time; do
  [[ $time =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}${offset//+/\\+}$ ]] ||
    fail "the time $time is not ISO 8601 with the local offset $offset"
  at=$(date -d "$time" +%s)
  ((at >= started && at <= ended_at)) || fail "the time $time is not the time of the reading"
done < <(jq -r .time <<< "$states")

# The order of what was said: config and availability before the first state, "online" right after
# it, "offline" after the last one, and still after the end.
trace=$(awk -v t="$topic" '$1 == t "/state" {print "state"; next} $1 == t "/availability" {print $2; next} {print "config"}' \
  "$work/seen" | uniq | tr '\n' ' ')
[[ $trace == "offline config state online state offline " ]] ||
  fail "the messages came in this order: $trace"
[[ $(retained "$topic/availability") == offline ]] || fail "the availability is not offline after the end"
[[ $(retained "$topic/state" | jq -r .text) == 23.100 ]] || fail "the last reading is not retained"
! grep -q MQTT "$run/demo.log" || fail "the demo complained: $(cat "$run/demo.log")"

passed
