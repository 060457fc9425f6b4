#!/usr/bin/env bash
# The alarm on the broker, from korvelind with [ALARM] Publish=1: <Topic>/alarm kept as "ok" from
# the start, then "high", "stale" while the sensor is away for [ALARM] Stale seconds and "ok" with its
# next reading; Home Assistant is told a binary sensor for each alarm, on the temperature's device, that stays
# available whatever the availability topic says.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin
start_broker plain "allow_anonymous true"
mosquitto_pub -h 127.0.0.1 -p "$broker_port" -r -t "$topic/alarm" -m high  # what an earlier run left
subscribe "$work/seen"

run=$work/run
mqtt_ini "$run" '[ALARM]' High=30 Stale=5 Publish=1
start_service "$run" "$e2e_root/tests/util/alarm-above-and-away.scenario"
alarms() { payloads "$work/seen" "$topic/alarm" | uniq | tr '\n' ' '; }
settled() { [[ $(alarms) == "high ok high stale ok " ]]; }
wait_until -t 30 "the alarm topic was told: $(alarms)" settled

config() { retained "homeassistant/binary_sensor/$1/config"; }
id=korvelin_$(hostname | tr -c 'a-zA-Z0-9\n' _)_16c0_05df
high=$(config "${id}_alarm_high")
stale=$(config "${id}_alarm_stale")
[[ $high == *'"device_class":"heat"'* && $high == *"\"state_topic\":\"$topic/alarm\""* &&
  $high == *"\"unique_id\":\"${id}_alarm_high\""* && $high != *availability* ]] ||
  fail "the high alarm's binary sensor: $high"
[[ $stale == *'"device_class":"problem"'* && $stale == *"{{ 'ON' if value == 'stale' else 'OFF' }}"* ]] ||
  fail "the stale alarm's binary sensor: $stale"
device=$(retained "homeassistant/sensor/$id/config" | sed 's/.*"device":\({[^}]*}\).*/\1/')
[[ $high == *"\"device\":$device"* ]] || fail "the binary sensor is not on the temperature's device $device: $high"
[[ -z $(config "${id}_alarm_low") ]] || fail "a low alarm was discovered without [ALARM] Low"

kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "SIGTERM ended the service with status $status"
passed
