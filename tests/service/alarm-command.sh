#!/usr/bin/env bash
# [ALARM] Command runs at each change of the alarm's state with the state and the reading as its
# last words, never through a shell: a temperature above High, the sensor unplugged for [ALARM]
# Stale seconds, and the reading back. The service logs each run's end once and each alarm.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

run=$work/run
mkdir -p "$run"
cat > "$run/tell owner.sh" <<'SCRIPT'
#!/bin/sh
printf '%s|' "$@" >> told.txt
echo >> told.txt
echo "told $2"
SCRIPT
chmod +x "$run/tell owner.sh"
cat > "$run/KORVELIN.ini" <<'INI'
[ALARM]
High=30
Stale=5
Command=""./tell owner.sh" "$HOME *""
INI
start_service "$run" "$e2e_root/tests/util/alarm-above-and-away.scenario"
told() { [[ $(wc -l < "$run/told.txt" 2> /dev/null) -ge $1 ]]; }
wait_until -t 25 "the command was not run three times: $(cat "$run/service.log")" told 3
# The words reach it as written: no shell expanded $HOME or *.
# shellcheck disable=SC2016
expected='$HOME *|high|31.50|
$HOME *|stale|-|
$HOME *|ok|23.50|'
[[ $(cat "$run/told.txt") == "$expected" ]] || fail "the command was told: $(cat "$run/told.txt")"
said "$run" "alarm: Температура 31.50°C выше 30°C" || fail "no high alarm: $(cat "$run/service.log")"
said "$run" "alarm: Нет показаний 5 с" || fail "no stale alarm: $(cat "$run/service.log")"
said "$run" "alarm: Температура 23.50°C снова в норме" || fail "no all-clear: $(cat "$run/service.log")"
wait_until "the last run's end was not logged" said "$run" "alarm command $run/tell owner.sh ok 23.50: exit status 0: told ok"
said "$run" "alarm command $run/tell owner.sh stale -: exit status 0: told stale" ||
  fail "a run's end was not logged: $(cat "$run/service.log")"
kill -TERM "$service_pid"
ended_with 5 "$service_pid"
((status == 0)) || fail "the service ended with status $status"

passed
