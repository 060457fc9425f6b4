#!/usr/bin/env bash
# Under the users' own locales, whose decimal sign is a comma (ru_RU.UTF-8, de_DE.UTF-8), the window
# and korvelind publish each reading as under any other: "temperature":23.5 and -5.5, never the whole
# degrees a comma locale's reading of "23.5" gives; and KORVELIN.dat and KORVELIN.csv keep their
# bytes: a point, two decimals, the Windows-1251 degree sign.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/../service/lib.sh"
e2e_begin
service_begin
start_open_broker "$work/seen"

# A reading every 2 s from 2 s after the attach; each report is set a second before it is read.
cat > "$work/readings.scenario" <<'SCENARIO'
0   plug   sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0   report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
3   report sensor 00 01 05 08 55 aa 00 00 00    # -5.50
5   report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
6.5 quit
SCENARIO
states_expected=$'23.5 23.50\n-5.5 -5.50\n23.5 23.50'

# checked FACE DIRECTORY PID LOCALE: what the face published from the directory and wrote there.
checked() {
  local face=$1 dir=$2 pid=$3 locale=$4 states
  ended_with 20 "$pid"
  ((status == 0)) || fail "the $face ended with status $status under $locale"
  states=$(payloads "$work/seen" "$topic/$face/${locale%%.*}/state")
  [[ $(jq -r '"\(.temperature) \(.text)"' <<< "$states") == "$states_expected" ]] ||
    fail "the $face published under $locale"$'\n'"$states"
  jq -r .time <<< "$states" | grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}$' &&
    fail "the $face's times under $locale are not ISO 8601 with an offset: $states"
  cmp -s <(stamped "$dir/KORVELIN.dat") <(printf 'DATE, TIME, 23.50\xb0C\r\n') ||
    fail "the $face's KORVELIN.dat under $locale: $(od -c "$dir/KORVELIN.dat")"
  cmp -s <(stamped "$dir/KORVELIN.csv") <(printf 'DATE, TIME, -5.50\r\nDATE, TIME, 23.50\r\n') ||
    fail "the $face's KORVELIN.csv under $locale: $(od -c "$dir/KORVELIN.csv")"
}

for locale in "${users_locales[@]}"; do
  make_locale "$locale"
  for face in window service; do
    write_ini "$work/$face-$locale" '[TIMERS]' 'AutoHide=0' 'Counter=1' '[MQTT]' 'Host=127.0.0.1' \
      "Port=$broker_port" "Topic=$topic/$face/${locale%%.*}" 'Discovery=0'
  done
  under_locale "$locale" start_demo "$work/window-$locale" "$work/readings.scenario"
  under_locale "$locale" start_service "$work/service-$locale" "$work/readings.scenario"
  wait_until -t 15 "the window published nothing under $locale" received "$work/seen" "$topic/window/${locale%%.*}/state"
  wait_until "korvelind published nothing under $locale" received "$work/seen" "$topic/service/${locale%%.*}/state"
  runs_under "$demo_pid" "$locale" || fail "the window does not run under $locale"
  runs_under "$service_pid" "$locale" || fail "korvelind does not run under $locale"
  checked window "$work/window-$locale" "$demo_pid" "$locale"
  checked service "$work/service-$locale" "$service_pid" "$locale"
done

passed
