#!/usr/bin/env bash
# A sensor that stops answering in the middle of a read does not hold the service: SIGTERM ends it
# within two seconds with status 0, and a copy started then takes the lock at once.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

run=$work/run
cat > "$work/hang.scenario" <<'SCENARIO'
0 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
3 hang sensor 60
SCENARIO
start_service "$run" "$work/hang.scenario"
wait_until "the first reading was not told" said "$run" 'reading 23.50°C'
sleep 4  # past the hang and the next tick: a read is waiting on the sensor now
running "$service_pid" || fail "the service ended by itself"
kill -TERM "$service_pid"
ended_with 2 "$service_pid"
((status == 0)) || fail "SIGTERM during a hung read ended the service with status $status"
said "$run" stopped || fail "the end was not told: $(cat "$run/service.log")"
lock_free || fail "the lock is still held"

passed
