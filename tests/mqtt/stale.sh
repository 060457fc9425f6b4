#!/usr/bin/env bash
# A reading that is gone is gone on the broker too: three intervals (6 s) after the last valid report,
# whether the reads fail or one hangs, the availability says "offline", and the first valid report
# after brings "online" back with its state.
# shellcheck source=tests/mqtt/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin
start_open_broker "$work/seen"

run=$work/run
mqtt_ini "$run" Discovery=0
{ cat "$e2e_root/tests/util/stale-reads.scenario"; echo "30 quit"; } > "$work/stale.scenario"
start_demo "$run" "$work/stale.scenario"
wait_until -t 20 "the availability did not become online" last_payload_is "$work/seen" "$topic/availability" online
wait_until -t 20 "the failing reads did not make the availability offline" last_payload_is "$work/seen" "$topic/availability" offline
wait_until -t 40 "the demo did not end" ended "$demo_pid"
wait "$demo_pid" || fail "the demo ended with status $?"

# Each reading's state, then "online"; "offline" as each reading goes, and after the end.
trace=$(awk -v t="$topic" '$1 == t "/state" {print "state " $2; next} $1 == t "/availability" {print $2}' "$work/seen" |
  sed 's/^state .*"text":"\([^"]*\)".*/\1/' | uniq | tr '\n' ' ')
expected="offline 23.50 online 23.50 offline 24.0 online offline 25.0 online 25.0 offline "
[[ $trace == "$expected" ]] || fail "the broker was told"$'\n'"$trace"$'\n'"instead of"$'\n'"$expected"
passed
