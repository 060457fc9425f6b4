#!/usr/bin/env bash
# The window's readings scraped by a real Prometheus every second: korvelin_temperature_celsius
# follows the scenario's readings in order; the served text and the textfile collector's file pass
# `promtool check metrics`, the file is world-readable, says the same as /metrics and tells no
# sensor after the end.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port" '[METRICS]' 'TextFile=korvelin.prom'
# A reading every 2 s from 2 s after the attach; each report is set a second before it is read.
cat > "$work/readings.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3  report sensor 00 00 18 00 55 aa 00 00 00    # 24.0
5  report sensor 00 01 05 08 55 aa 00 00 00    # -5.50
7  report sensor 00 02 0a 04 55 aa 00 00 00    # 10.25
9  report sensor 00 01 ff 00 55 aa 00 00 00    # sensor absent
16 quit
SCENARIO
start_prometheus "$port"
# Prometheus takes a few seconds to begin scraping a target: the demo starts once it has tried.
scraping() { [[ $(prometheus_query 'up{job="korvelin"}' | jq -r '.data.result | length') == 1 ]]; }
wait_until -t 30 "Prometheus did not begin scraping" scraping
start_demo "$run" "$work/readings.scenario"
wait_until "the demo did not answer on port $port" answers "$port" /metrics

# promtool reads the text from stdin; a state of each kind is checked as served.
check_served() {
  local text
  text=$(get "$port" /metrics) || fail "/metrics did not answer"
  promtool check metrics <<< "$text" || fail "promtool refused the served text:"$'\n'"$text"
}
check_served
wait_until "no reading was served" sensor_served "$port"
check_served
[[ $(get "$port" /metrics -o /dev/null -w '%{content_type}') == 'text/plain; version=0.0.4; charset=utf-8' ]] ||
  fail "/metrics is not served as the text format 0.0.4"

file=$run/korvelin.prom
[[ $(stat -c %a "$file") == 644 ]] || fail "the metrics file's mode is $(stat -c %a "$file"), not 644"
promtool check metrics < "$file" || fail "promtool refused the metrics file: $(cat "$file")"

absent() { [[ $(metric "$(cat "$file")" korvelin_sensor_present) == 0 ]] && grep -q '^korvelin_readings_total 4$' "$file"; }
wait_until -t 20 "the metrics file did not follow the readings to the absent sensor: $(cat "$file")" absent
[[ $(cat "$file") == "$(get "$port" /metrics)" ]] || fail "the metrics file and /metrics differ"
! grep -q korvelin_temperature_celsius "$file" || fail "a temperature is told while the sensor is absent"
# Only the file itself was written beside the reading files: no temporary file is left.
[[ $(find "$run" -name '*korvelin.prom*' | wc -l) == 1 ]] || fail "files beside the metrics file: $(ls -a "$run")"

running "$demo_pid" || fail "the demo ended before the scenario's end"
# At the end the file tells no sensor, so a collector reading it later finds no temperature.
wait_until -t 20 "the demo did not end" ended "$demo_pid"
wait "$demo_pid" || fail "the demo ended with status $?"
if ! grep -q '^korvelin_sensor_present 0$' "$file" || grep -q '^korvelin_sensor_info' "$file"; then
  fail "the metrics file still tells a sensor after the end: $(cat "$file")"
fi

# Every value Prometheus stored, in order, without repeats: the scenario's readings.
expected='23.5 24 -5.5 10.2'
scraped() {
  prometheus_query 'korvelin_temperature_celsius{job="korvelin"}[5m]' |
    jq -r '.data.result[0].values // [] | map(.[1]) | .[]' | uniq | tr '\n' ' ' | sed 's/ $//'
}
all_scraped() { [[ $(scraped) == "$expected" ]]; }
wait_until -t 20 "Prometheus stored \"$(scraped)\" instead of \"$expected\"" all_scraped

passed
