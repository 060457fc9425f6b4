#!/usr/bin/env bash
# MQTT and monitoring are modules of korvelind's own, opened only when their keys are set:
# - with no such key it maps neither module nor libmosquitto, libmicrohttpd, gnutls or OpenSSL;
# - with [METRICS] only it maps monitoring's module and libmicrohttpd, never libmosquitto; with
#   [MQTT] only, the other way round, and the module's lines are told as the service's, with the
#   sensor's name;
# - a copy of korvelind outside the build tree opens only the installed folder: where no module is
#   installed, each one asked for is one failure line naming it and the loader's reason, and the
#   service goes on reading without it.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

optional='libmosquitto|libmicrohttpd|libgnutls|libssl|libcrypto|korvelin-(mqtt|http)-output'

read_once() { grep -q '^korvelind: \(fridge: \)\?reading ' "$1/service.log"; }

# maps_after_reading DIRECTORY: the libraries the service there maps once it has read, one a line.
maps_after_reading() {
  start_service "$1" "$e2e_root/tests/util/steady.scenario"
  wait_until -t 15 "no reading in $1" read_once "$1"
  awk '$6 ~ /\.so/ {print $6}' "/proc/$service_pid/maps" | sort -u
  kill -TERM "$service_pid"
  ended_with 5 "$service_pid"
}

write_ini "$work/off" '[HID]' 'ProductID=1503'
mapped=$(maps_after_reading "$work/off")
grep -q 'libQt6Core' <<< "$mapped" || fail "no Qt Core among the maps: $mapped"
! grep -E "$optional" <<< "$mapped" || fail "with no output set korvelind maps the libraries above"

write_ini "$work/metrics" '[HID]' 'ProductID=1503' '[METRICS]' "TextFile=$work/metrics/korvelin.prom"
mapped=$(maps_after_reading "$work/metrics")
grep -q '/korvelin-http-output\.so$' <<< "$mapped" || fail "monitoring's module is not mapped: $mapped"
grep -q 'libmicrohttpd' <<< "$mapped" || fail "libmicrohttpd is not mapped with [METRICS]: $mapped"
! grep -E 'libmosquitto|korvelin-mqtt-output' <<< "$mapped" || fail "[METRICS] alone maps MQTT's libraries above"
grep -q "^korvelin_" "$work/metrics/korvelin.prom" || fail "no metrics in the metrics file"

write_ini "$work/mqtt" '[HID]' 'ProductID=1503' '[MQTT]' 'Host=127.0.0.1' 'Port=1' '[SENSOR]' 'Name=fridge'
mapped=$(maps_after_reading "$work/mqtt")
grep -q '/korvelin-mqtt-output\.so$' <<< "$mapped" || fail "MQTT's module is not mapped: $mapped"
grep -q 'libmosquitto' <<< "$mapped" || fail "libmosquitto is not mapped with [MQTT]: $mapped"
! grep -E 'libmicrohttpd|libgnutls|korvelin-http-output' <<< "$mapped" || fail "[MQTT] alone maps monitoring's libraries above"
# The module's own lines (its link's, on its thread) are the program's: its name, not the window's,
# and the sensor's after it.
grep -q '^korvelind: fridge: MQTT broker 127\.0\.0\.1:1: ' "$work/mqtt/service.log" ||
  fail "the MQTT module's line is not the named korvelind's: $(cat "$work/mqtt/service.log")"

installed=${KORVELIN_MODULE_FOLDER:?the installed module folder}
if [[ -e $installed/korvelin-mqtt-output.so || -e $installed/korvelin-http-output.so ]]; then
  echo "$e2e_name: modules are installed in $installed: a copy outside the build tree would open them, not tried"
  passed
  exit 0
fi
mkdir "$work/apart"
cp "$service" "$work/apart/korvelind"
service=$work/apart/korvelind
write_ini "$work/missing" '[HID]' 'ProductID=1503' '[MQTT]' 'Host=127.0.0.1' 'Port=1' \
  '[METRICS]' "TextFile=$work/missing/korvelin.prom"
start_service "$work/missing" "$e2e_root/tests/util/steady.scenario"
wait_until -t 15 "the service without its modules did not go on reading" read_once "$work/missing"
wait_until "no KORVELIN.dat without the modules" test -s "$work/missing/KORVELIN.dat"
running "$service_pid" || fail "the service without its modules ended"
for module in 'korvelin-mqtt-output.so|MQTT' 'korvelin-http-output.so|monitoring'; do
  name=${module%|*}
  lines=$(grep -cF "korvelind: $name is not opened, so ${module#*|} is off: $installed/$name: cannot open shared object file" \
    "$work/missing/service.log") || true
  ((lines == 1)) || fail "$lines lines, not one, for the missing $name"
done
! grep -Ev '^korvelind: (korvelin-(mqtt|http)-output\.so is not opened|started|settings: |waiting for|device attached|reading )' \
  "$work/missing/service.log" || fail "other lines than the two missing modules' above"
[[ ! -e $work/missing/korvelin.prom ]] || fail "a metrics file without monitoring's module"
kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "the service without its modules ended with status $status"

passed
