#!/usr/bin/env bash
# The alarm scraped by a real Prometheus from korvelind with [ALARM] Publish=1: korvelin_alarm{limit=...} goes to 1 above
# High and while the sensor is away for [ALARM] Stale seconds, back to 0 with the next reading, and
# the limits are gauges beside it, so an alert rule needs no copy of them; the text passes
# `promtool check metrics` in each state.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port" '[ALARM]' High=30 Low=-5 Stale=5 Publish=1
cat > "$work/alarm.scenario" <<'SCENARIO'
0 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
5 report sensor 00 00 1f 08 55 aa 00 00 00
9 unplug sensor
20 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
20 report sensor 00 00 17 08 55 aa 00 00 00
SCENARIO
start_prometheus "$port"
scraping() { [[ $(prometheus_query 'up{job="korvelin"}' | jq -r '.data.result | length') == 1 ]]; }
wait_until -t 30 "Prometheus did not begin scraping" scraping
start_service "$run" "$work/alarm.scenario"
wait_until "the service did not answer on port $port" answers "$port" /metrics

sample() { awk -v name="$1" '$1 == name {print $2}' <<< "$(get "$port" /metrics)"; }
checked_is() {
  local text
  text=$(get "$port" /metrics) || return 1
  promtool check metrics <<< "$text" || fail "promtool refused the served text:"$'\n'"$text"
  [[ $(awk -v name="korvelin_alarm{limit=\"$1\"}" '$1 == name {print $2}' <<< "$text") == 1 ]]
}
alarm_off() { [[ $(sample 'korvelin_alarm{limit="high"}') == 0 && $(sample 'korvelin_alarm{limit="stale"}') == 0 ]]; }
alarm_off || fail "an alarm at the start: $(get "$port" /metrics)"
[[ $(sample 'korvelin_alarm_limit_celsius{limit="high"}') == 30 && $(sample 'korvelin_alarm_limit_celsius{limit="low"}') == -5 &&
  $(sample korvelin_alarm_stale_limit_seconds) == 5 ]] || fail "the limits: $(get "$port" /metrics)"
wait_until -t 15 "no high alarm was served" checked_is high
wait_until -t 20 "no stale alarm was served" checked_is stale
[[ $(sample 'korvelin_alarm{limit="high"}') == 0 ]] || fail "high and stale at once: $(get "$port" /metrics)"
wait_until -t 20 "the alarm did not end with the reading back" alarm_off

# What Prometheus stored, in order, without repeats: what a rule on korvelin_alarm == 1 would see.
stored() {
  prometheus_query "korvelin_alarm{job=\"korvelin\",limit=\"$1\"}[5m]" |
    jq -r '.data.result[0].values // [] | map(.[1]) | .[]' | uniq | tr '\n' ' '
}
all_stored() { [[ $(stored high) == "0 1 0 " && $(stored stale) == "0 1 0 " ]]; }
wait_until -t 20 "Prometheus stored high \"$(stored high)\", stale \"$(stored stale)\"" all_stored
kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "SIGTERM ended the service with status $status"
passed
