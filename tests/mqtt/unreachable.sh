#!/usr/bin/env bash
# Brokers that cannot be reached never hold up the window, and each says why once:
# - a host name that does not resolve;
# - a port where nothing listens;
# - a broker that takes the connection but never answers (stopped with SIGSTOP).
# Meanwhile every demo keeps reading (KORVELIN.dat is rewritten at every reading) and its window
# answers a double-click at once by switching to the chart. The reading stays the same, so that only
# the switch changes the window's picture.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
start_broker frozen "allow_anonymous true"
stop_broker STOP

nowhere=$work/nowhere closed=$work/closed frozen=$work/frozen
write_ini "$nowhere" '[TIMERS]' 'AutoHide=0' '[MQTT]' 'Host=korvelin-broker.invalid'
write_ini "$closed" '[TIMERS]' 'AutoHide=0' '[MQTT]' 'Host=127.0.0.1' "Port=$((broker_port2))"
mqtt_ini "$frozen"
cat > "$work/steady.scenario" <<'EOF2'
0 plug   sensor vendor="Korvelin" product="Thermo" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
EOF2
declare -A demos
for name in nowhere closed frozen; do
  start_own_demo "$name" "$work/$name" "$work/steady.scenario"
  demos[$name]=$demo_pid
done

dat_differs() { [[ $(cat "$1/KORVELIN.dat") != "$2" ]]; }
dat_changes() {
  local before
  before=$(cat "$1/KORVELIN.dat" 2>/dev/null) || return 1
  xsession_wait_for 5 dat_differs "$1" "$before"
}
picture_differs() { [[ $(picture_of "$1") != "$2" ]]; }
for name in nowhere closed frozen; do
  pid=${demos[$name]}
  wait_until "the $name demo's window was not shown" main_window "$pid"
  main=$(main_window "$pid")
  wait_until "the $name demo's window was not shown" shown "$main"
  wait_until -t 15 "the $name demo stopped reading" dat_changes "$work/$name"
  # The three windows start at the same place: this one goes on top first.
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  label=$(steady_picture_of "$main")
  double_click "$main"
  wait_until -t 2 "the $name demo's window did not answer a double-click" picture_differs "$main" "$label"
done

# Each retries with back-off (1 s, 2 s, 4 s, ...): by 10 s from the start at least four attempts,
# and each reason is written once.
sleep 10
[[ $(lines_with "$nowhere" 'korvelin-broker.invalid:1883: name lookup failed') == 1 ]] ||
  fail "the unknown host was reported other than once: $(cat "$nowhere/demo.log")"
[[ $(lines_with "$closed" 'Connection refused') == 1 ]] ||
  fail "the closed port was reported other than once: $(cat "$closed/demo.log")"
# The frozen broker gets 30 s to answer; a slow run may have seen that time pass once.
(($(lines_with "$frozen" 'MQTT') == $(lines_with "$frozen" 'no answer; retrying') &&
  $(lines_with "$frozen" 'MQTT') <= 1)) || fail "the frozen broker was reported wrongly: $(cat "$frozen/demo.log")"
for name in nowhere closed frozen; do
  running "${demos[$name]}" || fail "the $name demo ended"
done

passed
