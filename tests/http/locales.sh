#!/usr/bin/env bash
# Under the users' own locales, whose decimal sign is a comma (ru_RU.UTF-8, de_DE.UTF-8), the window
# and korvelind serve each reading as under any other: /api/reading, /api/history, /metrics and the
# metrics file all carry 23.5 and -5.5, never the whole degrees a comma locale's reading of "23.5"
# gives, and the caption the window shows stays "-5.50°C".
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
service_begin

# A reading every 2 s from 2 s after the attach; each report is set a second before it is read.
cat > "$work/readings.scenario" <<'SCENARIO'
0 plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3 report sensor 00 01 05 08 55 aa 00 00 00    # -5.50
9 quit
SCENARIO

second_reading() { [[ $(get "$1" /api/reading 2>/dev/null | jq -r .text) == -5.50 ]]; }

# served FACE PORT DIRECTORY PID LOCALE: what the face serves on the port and writes in the directory.
served() {
  local face=$1 port=$2 dir=$3 pid=$4 locale=$5 reading history metrics
  wait_until -t 15 "the $face served no second reading under $locale" second_reading "$port"
  runs_under "$pid" "$locale" || fail "the $face does not run under $locale"
  reading=$(get "$port" /api/reading)
  [[ $(jq -c '[.temperature, .text, .caption]' <<< "$reading") == '[-5.5,"-5.50","-5.50°C"]' ]] ||
    fail "the $face's /api/reading under $locale: $reading"
  history=$(get "$port" /api/history)
  [[ $(jq -c '.points | map(.[1])' <<< "$history") =~ ^\[23\.5(,-5\.5)+\]$ ]] ||
    fail "the $face's /api/history under $locale: $history"
  metrics=$(get "$port" /metrics)
  [[ $(metric "$metrics" korvelin_temperature_celsius) == -5.5 ]] ||
    fail "the $face's /metrics under $locale:"$'\n'"$metrics"
  [[ $(metric "$(cat "$dir/korvelin.prom")" korvelin_temperature_celsius) == -5.5 ]] ||
    fail "the $face's metrics file under $locale: $(cat "$dir/korvelin.prom")"
}

for locale in "${users_locales[@]}"; do
  make_locale "$locale"
  window_port=$(free_port)
  http_ini "$work/window-$locale" "$window_port" '[METRICS]' 'TextFile=korvelin.prom'
  under_locale "$locale" start_demo "$work/window-$locale" "$work/readings.scenario"
  window_pid=$demo_pid
  service_port=$(free_port)
  http_ini "$work/service-$locale" "$service_port" '[METRICS]' 'TextFile=korvelin.prom'
  under_locale "$locale" start_service "$work/service-$locale" "$work/readings.scenario"
  served window "$window_port" "$work/window-$locale" "$window_pid" "$locale"
  served service "$service_port" "$work/service-$locale" "$service_pid" "$locale"
  ended_with 20 "$window_pid"
  ((status == 0)) || fail "the window ended with status $status under $locale"
  ended_with 20 "$service_pid"
  ((status == 0)) || fail "korvelind ended with status $status under $locale"
done

passed
