#!/usr/bin/env bash
# Two korvelind for two sensors of one model, named fridge and freezer, each on a port of its own
# and with a metrics file of its own (korvelin-NAME.prom), as the README's two-sensor setup runs
# them: one Prometheus scrapes both and tells them apart by their sensor label, each served text and
# file has the label on every sample and passes `promtool check metrics`, and each page's title in a
# real browser names its sensor.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

cat > "$work/fridge.scenario" <<'SCENARIO'
0 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
SCENARIO
# The freezer colder, so that a series that went to the other name would show.
sed 's/00 00 17 08 55 aa/00 01 05 08 55 aa/' "$work/fridge.scenario" > "$work/freezer.scenario"
declare -A ports=([fridge]=$(free_port) [freezer]=$(free_port))
[[ ${ports[fridge]} != "${ports[freezer]}" ]] || ports[freezer]=$(free_port)
start_prometheus "${ports[fridge]}" "${ports[freezer]}"
for name in fridge freezer; do
  http_ini "$work/$name" "${ports[$name]}" '[SENSOR]' "Name=$name" '[METRICS]' "TextFile=korvelin-$name.prom"
  start_service "$work/$name" "$work/$name.scenario" "$work/runtime-$name"
done

# Every sample has the sensor's label first; promtool finds nothing wrong.
check_labelled() {
  local text=$1 name=$2 unlabelled
  promtool check metrics <<< "$text" || fail "promtool refused the metrics of $name:"$'\n'"$text"
  unlabelled=$(grep -v '^#' <<< "$text" | grep -v "^[a-z_]*{sensor=\"$name\"[,}]" || true)
  [[ -z $unlabelled ]] || fail "samples of $name without sensor=\"$name\": $unlabelled"
}
for name in fridge freezer; do
  shown() { get "${ports[$1]}" /metrics | grep -q "^korvelin_sensor_present{sensor=\"$1\"} 1$"; }
  wait_until "korvelind $name served no reading" shown "$name"
  check_labelled "$(get "${ports[$name]}" /metrics)" "$name"
  file=$work/$name/korvelin-$name.prom
  check_labelled "$(cat "$file")" "$name"
  [[ $(get "${ports[$name]}" /api/reading | jq -r .name) == "$name" ]] || fail "/api/reading does not name $name"
done

# One query per name, as the README's Grafana panels ask.
value_of() {
  prometheus_query "korvelin_temperature_celsius{job=\"korvelin\",sensor=\"$1\"}" | jq -r '.data.result | map(.value[1]) | join(" ")'
}
both_scraped() { [[ $(value_of fridge) == 23.5 && $(value_of freezer) == -5.5 ]]; }
wait_until -t 30 "Prometheus has fridge \"$(value_of fridge)\" and freezer \"$(value_of freezer)\"" both_scraped
series=$(prometheus_query 'count(korvelin_readings_total{job="korvelin"}) by (sensor)' | jq -r '.data.result | length')
[[ $series == 2 ]] || fail "Prometheus holds $series sensors' readings, not two"

# The browser needs no options of its own here, nor the script's arguments.
# shellcheck disable=SC2119
start_browser
for name in fridge freezer; do
  expected="Korvelin $name: $([[ $name == fridge ]] && echo 23.50 || echo -5.50)°C"
  title=$(/usr/bin/python3 "$(dirname "$0")/page-title.py" "$devtools_port" "http://127.0.0.1:${ports[$name]}/" 20 "$expected") ||
    fail "the browser could not be driven"
  [[ $title == "$expected" ]] || fail "the page of $name has the title \"$title\", not \"$expected\""
done

passed
