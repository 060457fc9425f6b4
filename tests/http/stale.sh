#!/usr/bin/env bash
# A sensor whose reads fail, and then one whose read hangs, as a real Prometheus and curl see
# korvelind: three intervals (6 s) after the last valid report the temperature leaves /metrics, so
# that absent_over_time fires, korvelin_sensor_present is 0, the last reading's time stays, and
# /api/reading says stale with the reading's age; ticks during the hung read are counted; the next
# valid report brings the reading back. The service says so once as the reading goes and once as
# reads recover.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port"
start_prometheus "$port"
scraping() { [[ $(prometheus_query 'up{job="korvelin"}' | jq -r '.data.result | length') == 1 ]]; }
wait_until -t 30 "Prometheus did not begin scraping" scraping
start_service "$run" "$e2e_root/tests/util/stale-reads.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /metrics

temperature_is() { [[ $(metric "$(get "$port" /metrics)" korvelin_temperature_celsius) == "$1" ]]; }
gone() { [[ $(metric "$(get "$port" /metrics)" korvelin_sensor_present) == 0 ]]; }
# A stale reading as served: no temperature, its time kept, and the JSON's value null with its age.
check_gone() {
  local text reading
  text=$(get "$port" /metrics)
  ! grep -q '^korvelin_temperature_celsius' <<< "$text" || fail "a stale reading's temperature is served:"$'\n'"$text"
  [[ -n $(metric "$text" korvelin_last_reading_timestamp_seconds) ]] || fail "the last reading's time is gone:"$'\n'"$text"
  promtool check metrics <<< "$text" || fail "promtool refused the served text:"$'\n'"$text"
  reading=$(get "$port" /api/reading)
  jq -e '.temperature == null and .text == null and .stale == true and .age >= 5 and .caption == "нет данных"' \
    <<< "$reading" > /dev/null || fail "/api/reading for a stale reading: $reading"
}

wait_until -t 20 "the first reading was not served" temperature_is 23.5
wait_until -t 20 "the reading of failing reads was not told gone" gone
check_gone
# The README's alert, over a range a test can wait for.
fired() {
  [[ $(prometheus_query 'absent_over_time(korvelin_temperature_celsius{job="korvelin"}[3s])' | jq -r '.data.result[0].value[1]') == 1 ]]
}
wait_until -t 20 "absent_over_time did not fire while the reads failed" fired
wait_until -t 20 "the reading did not come back after the failing reads" temperature_is 24
[[ $(get "$port" /api/reading | jq -c '[.stale, .temperature]') == '[false,24]' ]] ||
  fail "/api/reading after the recovery: $(get "$port" /api/reading)"

wait_until -t 20 "the reading of a hung read was not told gone" gone
check_gone
skipped=$(metric "$(get "$port" /metrics)" korvelin_ticks_skipped_total)
((skipped >= 1)) || fail "the ticks during the hung read were not counted: $skipped"
wait_until -t 20 "the reading did not come back after the hung read" temperature_is 25

running "$service_pid" || fail "korvelind ended"
told=$(grep -E 'reading gone|reads recovered' "$run/service.log")
[[ $told =~ ^'korvelind: reading gone: reads failing, no valid report for '[67]' s'$'\n''korvelind: reads recovered: reading 24.0°C'$'\n''korvelind: reading gone: a read hangs, no answer for '[45]' s'$'\n''korvelind: reads recovered: reading 25.0°C'$ ]] ||
  fail "korvelind told"$'\n'"$told"
passed
