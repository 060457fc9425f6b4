#!/usr/bin/env bash
# korvelind with [CALIBRATION] Offset=-1,25 as curl and promtool see it: /api/reading and /metrics
# tell the corrected reading, with the sensor's own value beside it ("raw",
# korvelin_raw_temperature_celsius) in a text promtool takes; KORVELIN.dat and KORVELIN.csv hold the
# corrected reading in their own format. An offset beyond 50 °C is one complaint and no calibration:
# the readings then go out as the sensor sends them, with no raw value anywhere.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
write_ini "$run" '[TIMERS]' 'AutoHide=0' 'Counter=1' '[HTTP]' "Listen=$port" '[CALIBRATION]' 'Offset=-1,25'
# A reading every 2 s from 2 s after the attach; each report is set a second before it is read.
cat > "$work/readings.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3  report sensor 00 01 05 08 55 aa 00 00 00    # -5.50
SCENARIO
start_service "$run" "$work/readings.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /metrics

reading_is() { [[ $(get "$port" /api/reading | jq -c '[.temperature, .raw, .text, .caption]') == "$1" ]]; }
check_metrics() {
  local text
  text=$(get "$port" /metrics)
  promtool check metrics <<< "$text" || fail "promtool refused the served text:"$'\n'"$text"
  [[ $(metric "$text" korvelin_temperature_celsius) == "$1" && $(metric "$text" korvelin_raw_temperature_celsius) == "$2" ]] ||
    fail "/metrics does not tell $1 from the sensor's $2:"$'\n'"$text"
}
wait_until -t 20 "/api/reading did not tell the corrected 23.50" \
  reading_is '[22.2,23.5,"22.25","22.25°C"]'
check_metrics 22.2 23.5
wait_until -t 20 "/api/reading did not tell the corrected -5.50" \
  reading_is '[-6.7,-5.5,"-6.75","-6.75°C"]'
check_metrics -6.7 -5.5
written() { [[ -s $run/KORVELIN.csv ]]; }
wait_until "KORVELIN.csv was not written" written
[[ $(od -An -c "$run/KORVELIN.dat" | tr -s ' ') == *' - 6 . 7 5 260 C \r \n' ]] ||
  fail "KORVELIN.dat: $(od -An -c "$run/KORVELIN.dat")"
[[ $(cat "$run/KORVELIN.csv") =~ ^[0-9.]{10}', '[0-9:]{8}', -6.75'$'\r'$ ]] || fail "KORVELIN.csv: $(od -An -c "$run/KORVELIN.csv")"
kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "SIGTERM ended the service with status $status"

bad=$work/bad
http_ini "$bad" "$port" '[CALIBRATION]' 'Offset=60'
start_service "$bad" "$work/readings.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /metrics
said "$bad" '[CALIBRATION] Offset "60" corrects a reading between -55 and 125 °C by more than 50 °C; no calibration' ||
  fail "the offset beyond 50 °C was not told: $(cat "$bad/service.log")"
uncorrected() { [[ $(get "$port" /api/reading | jq -c '[.temperature, has("raw")]') == '[23.5,false]' ]]; }
wait_until -t 20 "/api/reading told a calibration that was refused" uncorrected
! grep -q korvelin_raw_temperature_celsius <<< "$(get "$port" /metrics)" || fail "a raw value is told without a calibration"
passed
