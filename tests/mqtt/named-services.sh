#!/usr/bin/env bash
# Two korvelind for two sensors of one model, named fridge and freezer, each in its own folder with
# its own lock, as korvelind@.service runs them: two retained discovery configs with unique ids and
# device names of their own, and two state topics under the host's default topic.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin
start_broker plain "allow_anonymous true"
host=$(hostname)
topic=korvelin/$host
subscribe "$work/seen"

# The same model in both: only the name tells them apart.
for name in fridge freezer; do
  write_ini "$work/$name" '[SENSOR]' "Name=$name" '[MQTT]' Host=127.0.0.1 "Port=$broker_port"
  start_service "$work/$name" "$e2e_root/tests/util/steady.scenario" "$work/runtime-$name"
done

object_id() { echo "korvelin_$(tr -c 'A-Za-z0-9\n' _ <<< "$host")_$1"; }
config() { retained "homeassistant/sensor/$(object_id "$1")/config"; }
for name in fridge freezer; do
  wait_until "korvelind $name published no reading" received "$work/seen" "$topic/$name/state"
  wait_until "korvelind $name did not become online" last_payload_is "$work/seen" "$topic/$name/availability" online
  json=$(config "$name")
  [[ -n $json ]] || fail "no retained discovery config of $name: $(cut -d' ' -f1 "$work/seen" | sort -u)"
  [[ $(jq -r .unique_id <<< "$json") == "$(object_id "$name")" ]] || fail "the unique id of $name: $json"
  [[ $(jq -r .state_topic <<< "$json") == "$topic/$name/state" ]] || fail "the state topic of $name: $json"
  [[ $(jq -r .availability_topic <<< "$json") == "$topic/$name/availability" ]] || fail "the availability of $name: $json"
  [[ $(jq -r .device.name <<< "$json") == "Korvelin $host $name" ]] || fail "the device name of $name: $json"
  [[ $(jq -r '.device.identifiers[0]' <<< "$json") == "$(object_id "$name")" ]] || fail "the device id of $name: $json"
  said "$work/$name" "$name: MQTT broker 127.0.0.1:$broker_port: connected" || fail "korvelind $name did not name itself"
done
[[ $(config fridge | jq -r .unique_id) != $(config freezer | jq -r .unique_id) ]] || fail "both sensors have one unique id"
# Nothing under the unnamed sensor's topics or id.
! grep -q "^$topic/state \|^$topic/availability \|_16c0_05df/config " "$work/seen" ||
  fail "an unnamed topic was published: $(cut -d' ' -f1 "$work/seen" | sort -u)"

passed
