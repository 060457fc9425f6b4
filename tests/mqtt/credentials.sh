#!/usr/bin/env bash
# A broker that wants a user name and password (its own password file):
# - with the right ones the readings arrive; the program warns once that the KORVELIN.ini holding the
#   password may be read by other users (0644), and does not when it may not (0600);
# - with a wrong password the program says once that it is not authorised, though it tries again
#   with back-off (the broker sees it come back), and goes on reading.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
mkdir -p "$work/broker-auth"
mosquitto_passwd -b -c "$work/broker-auth/passwords" korvelin 'right secret' 2>/dev/null
chmod 600 "$work/broker-auth/passwords"
start_broker auth "allow_anonymous false" "password_file $work/broker-auth/passwords"
subscribe "$work/seen" -u korvelin -P 'right secret'

right=$work/right wrong=$work/wrong
mqtt_ini "$right" 'User=korvelin' 'Password=right secret'
chmod 644 "$right/KORVELIN.ini"
mqtt_ini "$wrong" 'User=korvelin' 'Password=wrong secret'
chmod 600 "$wrong/KORVELIN.ini"
start_own_demo right "$right"
right_pid=$demo_pid
start_own_demo wrong "$wrong"
wrong_pid=$demo_pid

wait_until "the readings with the right password did not arrive" received "$work/seen" "$topic/state"
sleep 8
log=$(broker_log auth)
refused=$(grep -c 'not authorised' "$log")
((refused >= 3)) || fail "the wrong password was tried $refused times in 8 s: no retries with back-off"
[[ $(lines_with "$wrong" 'not authorised') == 1 ]] || fail "the refusal was not reported once: $(cat "$wrong/demo.log")"
[[ $(lines_with "$wrong" 'other users may read it') == 0 ]] || fail "a KORVELIN.ini of mode 0600 was called readable"
[[ $(lines_with "$right" 'other users may read it') == 1 ]] || fail "no warning about a KORVELIN.ini of mode 0644"
[[ $(lines_with "$right" 'korvelin: MQTT') == 0 ]] || fail "the right password was refused: $(cat "$right/demo.log")"
{ running "$wrong_pid" && running "$right_pid"; } || fail "a demo ended"
[[ -s $wrong/KORVELIN.dat ]] || fail "the refused demo stopped reading"

passed
