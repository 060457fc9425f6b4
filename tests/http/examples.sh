#!/usr/bin/env bash
# The files users start from in packaging/examples, against real programs: the alert rules pass
# `promtool check rules` and load into a real Prometheus scraping two korvelind, one named fridge
# with [ALARM] Publish=1 and one without a name. A copy of the rules with their `for:` shortened
# from five minutes to two seconds (the shipped file keeps the real ones) fires the alarm's alert
# above High and the no-reading alert once the fridge's sensor is unplugged, naming the sensor;
# every query of the Grafana dashboard and its sensor variable returns data from that Prometheus,
# for the fridge and for all; the Home Assistant automation is YAML watching the alarm's binary
# sensors by the entity ids the README explains.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

examples=$e2e_root/packaging/examples
rules=$examples/korvelin-alerts.yml
dashboard=$examples/grafana-dashboard.json
automation=$examples/home-assistant-automation.yaml

promtool check rules "$rules" || fail "promtool refused $rules"
prometheus_rules=$work/korvelin-alerts.yml
sed -E 's/^( +for:) 5m$/\1 2s/' "$rules" > "$prometheus_rules"
[[ $(grep -c '^ *for: 2s$' "$prometheus_rules") == "$(grep -c '^ *for:' "$rules")" &&
  $(grep -c '^ *for: 2s$' "$prometheus_rules") -ge 1 ]] || fail "not every 'for:' of $rules was shortened"
promtool check rules "$prometheus_rules" || fail "promtool refused the shortened rules"

/usr/bin/python3 - "$automation" "$e2e_root/README.md" <<'PY' || fail "the Home Assistant automation: see above"
import re, sys, yaml
automations = yaml.safe_load(open(sys.argv[1], encoding="utf-8"))
readme = open(sys.argv[2], encoding="utf-8").read()
# Home Assistant's entity id: the device's name and the entity's, slugified.
alarms = {"high_temperature", "low_temperature", "no_reading"}
for suffix in alarms:
    pattern = "binary_sensor.korvelin_<host name>_" + suffix
    assert pattern in readme, "the README does not explain " + pattern
(automation,) = automations
assert automation["id"] and automation["alias"], automation
states = {}
for trigger in automation["trigger"]:
    assert trigger["platform"] == "state", trigger
    watched = {re.fullmatch(r"binary_sensor\.korvelin_cellar_(\w+)", e).group(1) for e in trigger["entity_id"]}
    assert watched == alarms, "a trigger watches %s" % sorted(watched)
    states[trigger["id"]] = trigger["to"]
assert states == {"raised": "on", "ended": "off"}, states
assert automation["action"], "no action"
PY

cat > "$work/fridge.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3  report sensor 00 00 1f 08 55 aa 00 00 00    # 31.50
20 unplug sensor
SCENARIO
cat > "$work/plain.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0  report sensor 00 01 05 08 55 aa 00 00 00    # -5.50
SCENARIO
declare -A ports=([fridge]=$(free_port) [plain]=$(free_port))
[[ ${ports[fridge]} != "${ports[plain]}" ]] || ports[plain]=$(free_port)
start_prometheus "${ports[fridge]}" "${ports[plain]}"
loaded() { [[ $(curl -sf "http://127.0.0.1:$prometheus_port/api/v1/rules" | jq '[.data.groups[].rules[]] | length') == 4 ]]; }
wait_until "Prometheus did not load the rules: $(tail -n 5 "$work/prometheus/prometheus.log")" loaded
http_ini "$work/fridge" "${ports[fridge]}" '[SENSOR]' Name=fridge '[ALARM]' High=30 Publish=1
start_service "$work/fridge" "$work/fridge.scenario" "$work/runtime-fridge"
fridge_pid=$service_pid
http_ini "$work/plain" "${ports[plain]}"
start_service "$work/plain" "$work/plain.scenario" "$work/runtime-plain"

# firing NAME LIMIT: the summary of the firing alert of that name (and limit, when given).
firing() {
  curl -sf "http://127.0.0.1:$prometheus_port/api/v1/alerts" |
    jq -r --arg name "$1" --arg limit "${2:-}" '.data.alerts[] |
      select(.state == "firing" and .labels.alertname == $name and ($limit == "" or .labels.limit == $limit)) |
      .annotations.summary'
}
fires() { [[ $(firing "$1" "${2:-}") == "$3" ]]; }
wait_until -t 30 "the alarm's alert did not fire above High: $(firing KorvelinAlarm)" \
  fires KorvelinAlarm high "Korvelin fridge: high alarm"

# The dashboard as Grafana asks it: a range of the last minute, the sensor variable replaced by
# one name or by the regular expression of All.
if ! jq -e '[.. | objects | .datasource? | objects | .uid] | unique == ["${DS_PROMETHEUS}"]' "$dashboard" > /dev/null ||
  ! jq -e '.__inputs | map(.name) == ["DS_PROMETHEUS"]' "$dashboard" > /dev/null; then
  fail "the dashboard's panels do not all ask the datasource of its input"
fi
variable=$(jq -r '.templating.list[] | select(.name == "sensor") | .definition' "$dashboard")
[[ $variable =~ ^label_values\(([a-z_]+),\ sensor\)$ ]] || fail "the sensor variable is $variable"
names=$(curl -sfG "http://127.0.0.1:$prometheus_port/api/v1/label/sensor/values" --data-urlencode "match[]=${BASH_REMATCH[1]}" |
  jq -r '.data | join(" ")')
[[ $names == fridge ]] || fail "the sensor variable offers \"$names\""
series() {
  curl -sS --fail --max-time 5 "http://127.0.0.1:$prometheus_port/api/v1/query_range" --data-urlencode "query=$1" \
    --data-urlencode "start=$(($(date +%s) - 60))" --data-urlencode "end=$(date +%s)" --data-urlencode step=1 |
    jq '.data.result | length'
}
mapfile -t queries < <(jq -r '.panels[].targets[].expr' "$dashboard")
((${#queries[@]} >= 5)) || fail "the dashboard has ${#queries[@]} queries"
for query in "${queries[@]}"; do
  query=${query//"\$__rate_interval"/1m}
  # Both services' series under All, the named one's alone under its name; the alarm is the fridge's.
  all=2
  [[ $query == *korvelin_alarm* ]] && all=1
  for choice in fridge:1 ".*:$all"; do
    asked=${query//"\$sensor"/${choice%:*}}
    has() { [[ $(series "$asked") == "${choice##*:}" ]]; }
    wait_until -t 20 "the dashboard's query $asked has $(series "$asked") series, not ${choice##*:}" has
  done
done

wait_until -t 40 "the no-reading alert did not fire for the unplugged sensor: $(firing KorvelinNoReading)" \
  fires KorvelinNoReading "" "Korvelin fridge: no reading for 5 minutes"
for pid in "$fridge_pid" "$service_pid"; do
  running "$pid" || fail "a korvelind ended"
done
passed
