#!/usr/bin/env bash
# [MQTT] settings that libmosquitto would refuse, each told in one line of stderr with its control
# characters shown as escapes (no raw escape byte reaches the terminal):
# - a Topic with a tab falls back to korvelin/<host name> and a DiscoveryPrefix with an escape to
#   homeassistant: the readings, the config pointing at them and the goodbye all arrive there;
# - a User with an escape publishes nothing, rather than connecting anonymously to a broker that
#   lets anyone in;
# - a CAFile that is a FIFO is refused (it would hold the connection's thread for good);
# - a Host with an escape sequence fails its name look-up, told with the sequence made visible.
# The refused demos go on reading.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
start_broker plain "allow_anonymous true"
fallback=korvelin/$(hostname)
subscribe "$work/seen" -t "$fallback/#"

cat > "$work/short.scenario" <<'EOF2'
0  plug   sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00
8  quit
EOF2
esc=$'\e'
mqtt_ini "$work/topic" $'Topic=korvelin/a\tb' "DiscoveryPrefix=ha${esc}[2J"
mqtt_ini "$work/user" "User=kor${esc}velin" 'Topic=korvelin/user'
mkfifo "$work/ca.pipe"
mqtt_ini "$work/fifo" "CAFile=$work/ca.pipe" 'Topic=korvelin/fifo'
mqtt_ini "$work/host" "Host=127.0.0.1${esc}[31m" 'Topic=korvelin/host'
start_own_demo topic "$work/topic" "$work/short.scenario"
topic_pid=$demo_pid
for name in user fifo host; do
  start_own_demo "$name" "$work/$name"
done

wait_until "no reading arrived under the fallback topic" received "$work/seen" "$fallback/state"
wait_until -t 20 "the demo with the refused topic did not end" ended "$topic_pid"
wait_until "no goodbye under the fallback topic" last_payload_is "$work/seen" "$fallback/availability" offline
config=$(retained 'homeassistant/sensor/+/config')
[[ $(jq -r .state_topic <<< "$config") == "$fallback/state" ]] || fail "the config points elsewhere: $config"
[[ $(lines_with "$work/topic" 'Topic "korvelin/a\\x09b" holds a control character') == 1 ]] ||
  fail "the refused topic was not told once: $(cat "$work/topic/demo.log")"
[[ $(lines_with "$work/topic" 'DiscoveryPrefix "ha\\x1b\[2J"') == 1 ]] ||
  fail "the refused discovery prefix was not told once: $(cat "$work/topic/demo.log")"

sleep 6
mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t 'korvelin/user/#' -t 'korvelin/fifo/#' -W 2 > "$work/refused" 2>/dev/null || true
[[ ! -s $work/refused ]] || fail "a refused setting published: $(cat "$work/refused")"
[[ $(lines_with "$work/user" 'User "kor\\x1bvelin" holds a control character') == 1 ]] ||
  fail "the refused user was not told once: $(cat "$work/user/demo.log")"
[[ $(lines_with "$work/fifo" 'ca.pipe: not a regular file; retrying') == 1 ]] ||
  fail "the FIFO as CA file was not told once: $(cat "$work/fifo/demo.log")"
[[ $(lines_with "$work/host" 'MQTT broker 127.0.0.1\\x1b\[31m:[0-9]*: name lookup failed') == 1 ]] ||
  fail "the host's failed look-up was not told once: $(cat "$work/host/demo.log")"
for name in topic user fifo host; do
  ! grep -q "$esc" "$work/$name/demo.log" || fail "the $name demo wrote a raw escape to stderr"
done
for name in user fifo host; do
  [[ -s $work/$name/KORVELIN.dat ]] || fail "the $name demo stopped reading"
done

passed
