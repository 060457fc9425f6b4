#!/usr/bin/env bash
# korvelind as a service manager runs it:
# - without a sensor it writes nothing and says only that it started, which settings it uses and
#   that it waits for a device that passes its filters;
# - the sensor that KORVELIN.ini names, plugged later, is attached and read: each change of state is
#   one line, the readings themselves none, and the two files are Windows-1251 with CR LF;
# - a second copy is refused at once with one line and status 1, the first one going on, also one
#   with its lock elsewhere or run by another user in the same folder; one in another folder runs;
# - SIGTERM, and in later runs SIGINT and SIGHUP, end it with status 0, the lock released and the
#   metrics file told that no sensor is read;
# - settings it may not read are told in one line, and no device is watched;
# - in the journal every line carries its priority.
# shellcheck source=tests/service/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

run=$work/run
write_ini "$run" '[HID]' 'ProductName=Термометр' '[TIMERS]' 'Counter=1'
cat > "$work/later.scenario" <<'SCENARIO'
4 plug keyboard vendor="Acme" product="Keyboard" vid=1133 pid=49948
4 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
4 report sensor 00 00 17 08 55 aa 00 00 00
9 report sensor 00 01 ff 00 55 aa 00 00 00
13 report sensor 00 00 18 00 55 aa 00 00 00
SCENARIO
started=$(date +%s)
start_service "$run" "$work/later.scenario"

wait_until "no settings line" said "$run" \
  'settings: HID ProductName="Термометр" VendorName="*" ProductID="*" VendorID="*"; TIMERS GetTemp=2 Counter=1; MQTT off; HTTP off; METRICS off; ALARM off'
sleep 2.5
[[ $(ls "$run") == $'KORVELIN.ini\nservice.log\nservice.out' ]] || fail "files without a sensor: $(ls "$run")"

wait_until -t 15 "no KORVELIN.dat after the second reading" test -s "$run/KORVELIN.dat"
wait_until "no KORVELIN.csv with Counter=1" test -s "$run/KORVELIN.csv"
stamp=$(head -c 20 "$run/KORVELIN.dat")
taken=$(stamp_seconds "$stamp")
((started + 4 <= taken && taken <= $(date +%s))) || fail "the stamp $stamp is not the first reading's"
same_bytes "$run/KORVELIN.dat" "$stamp, 23.50\xb0C\r\n"
same_bytes "$run/KORVELIN.csv" "$stamp, 23.50\r\n"

status=0
second=$(cd "$work" && RUNTIME_DIRECTORY=$work/runtime timeout 5 "$service" --simulate "$work/later.scenario" 2>&1 >/dev/null) ||
  status=$?
((status == 1)) || fail "a second copy ended with status $status, not 1"
[[ $second == "korvelind: already running: another Korvelin holds the lock in $work/runtime" ]] ||
  fail "a second copy said: $second"
running "$service_pid" || fail "the first copy ended with the second"

# Copies with their locks elsewhere, as the unit and one started by hand, or another user's, are kept
# out of the folder all the same, also through a link to it; one in another folder runs.
mkdir -m 700 "$work/elsewhere" "$work/nobody"
ln -s "$run" "$work/link"
copies=("$run|$work/elsewhere|" "$work/link|$work/elsewhere|")
if ((EUID == 0)); then
  chmod 711 "$work"
  chown nobody "$work/nobody"
  copies+=("$run|$work/nobody|setpriv --reuid=nobody --regid=nogroup --clear-groups")
fi
for copy in "${copies[@]}"; do
  IFS='|' read -r dir runtime as <<< "$copy"
  read -r -a as <<< "$as"
  status=0
  second=$(cd "$dir" && RUNTIME_DIRECTORY=$runtime timeout 5 "${as[@]}" "$service" --simulate "$work/later.scenario" 2>&1 >/dev/null) ||
    status=$?
  ((status == 1)) || fail "a copy in $dir ${as[*]} with its lock in $runtime ended with status $status, not 1"
  [[ $second == "korvelind: already running: another Korvelin works in $run" ]] ||
    fail "a copy in $dir ${as[*]} with its lock in $runtime said: $second"
done
mkdir "$work/apart"
(cd "$work/apart" && RUNTIME_DIRECTORY=$work/elsewhere exec "$service" --simulate "$work/later.scenario" 2> service.log) &
apart_pid=$!
xsession_keep "$apart_pid"
wait_until "a copy in another folder did not start" grep -q '^korvelind: started: ' "$work/apart/service.log"
kill -TERM "$apart_pid"
ended_with 2 "$apart_pid"
((status == 0)) || fail "the copy in another folder ended with status $status: $(cat "$work/apart/service.log")"
running "$service_pid" || fail "the first copy ended with the others"

wait_until -t 15 "the sensor's absence was not told" said "$run" 'sensor absent'
wait_until -t 15 "the reading after the absence was not told" said "$run" 'reading 24.0°C'
kill -TERM "$service_pid"
ended_with 2 "$service_pid"
((status == 0)) || fail "SIGTERM ended the service with status $status"
lock_free || fail "the lock is still held"
expected="korvelind: started: korvelind $("$service" --version | cut -d' ' -f2), working directory $run, simulated sensors from $work/later.scenario
korvelind: settings: HID ProductName=\"Термометр\" VendorName=\"*\" ProductID=\"*\" VendorID=\"*\"; TIMERS GetTemp=2 Counter=1; MQTT off; HTTP off; METRICS off; ALARM off
korvelind: waiting for a device: ProductName=\"Термометр\" VendorName=\"*\" ProductID=\"*\" VendorID=\"*\"
korvelind: device attached: ProductName=\"Термометр\" VendorName=\"Korvelin\" ProductID=1503 VendorID=5824
korvelind: reading 23.50°C
korvelind: sensor absent
korvelind: reading 24.0°C
korvelind: stopping on SIGTERM
korvelind: stopped"
[[ $(cat "$run/service.log") == "$expected" ]] || fail "the log differs: $(diff <(echo "$expected") "$run/service.log")"

# SIGINT and SIGHUP (a closed terminal) end it as SIGTERM does, the metrics told that nothing is read.
cat > "$work/reading.scenario" <<'SCENARIO'
0 plug sensor vendor="Korvelin" product="Термометр" vid=5824 pid=1503
0 report sensor 00 00 17 08 55 aa 00 00 00
SCENARIO
for signal in INT HUP; do
  dir=$work/sig$signal
  write_ini "$dir" '[METRICS]' 'TextFile=metrics.prom'
  start_service "$dir" "$work/reading.scenario"
  wait_until "no reading in the metrics before SIG$signal" grep -qx 'korvelin_sensor_present 1' "$dir/metrics.prom"
  kill -"$signal" "$service_pid"
  ended_with 2 "$service_pid"
  ((status == 0)) || fail "SIG$signal ended the service with status $status"
  { said "$dir" "stopping on SIG$signal" && said "$dir" stopped; } ||
    fail "SIG$signal's end was not told: $(cat "$dir/service.log")"
  grep -qx 'korvelin_sensor_present 0' "$dir/metrics.prom" || fail "after SIG$signal the metrics say: $(cat "$dir/metrics.prom")"
  lock_free || fail "the lock is still held after SIG$signal"
done

# Settings the service may not read would give filters that take any device: it says so and
# watches none, the sensor plugged from the start left alone.
if ((EUID == 0)); then
  dir=$work/unreadable
  write_ini "$dir" '[HID]' 'ProductID=1503'
  chmod 600 "$dir/KORVELIN.ini"
  chmod 777 "$dir"
  (cd "$dir" && RUNTIME_DIRECTORY=$work/nobody exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$service" --simulate "$work/reading.scenario" 2> service.log) &
  service_pid=$!
  xsession_keep "$service_pid"
  refusal="$dir/KORVELIN.ini cannot be read: Permission denied: no device is watched until korvelind is started again with settings it can read"
  wait_until "the unreadable settings were not told" said "$dir" "$refusal"
  sleep 2.5
  kill -TERM "$service_pid"
  ended_with 2 "$service_pid"
  ((status == 0)) || fail "with unreadable settings SIGTERM ended the service with status $status"
  [[ $(grep -v '^korvelind: started: ' "$dir/service.log") == "korvelind: $refusal
korvelind: stopping on SIGTERM
korvelind: stopped" ]] || fail "with unreadable settings the service said: $(cat "$dir/service.log")"
  [[ ! -e $dir/KORVELIN.dat ]] || fail "with unreadable settings a device was read: $(cat "$dir/KORVELIN.dat")"
fi

# systemd's journal names the program on each line itself: the service leaves its name out there,
# and gives each line its priority, so that `journalctl -p warning` shows the problems alone: here a
# refused key and a reading file that cannot be written.
dir=$work/journal
write_ini "$dir" '[METRICS]' 'TextFile=KORVELIN.csv'
mkdir "$dir/KORVELIN.dat"
: > "$dir/journal"
stream=$(stat -c %d:%i "$dir/journal")
(cd "$dir" && JOURNAL_STREAM=$stream RUNTIME_DIRECTORY=$work/runtime \
  exec "$service" --simulate "$work/reading.scenario" 2>> journal) &
service_pid=$!
xsession_keep "$service_pid"
wait_until -t 10 "the reading file's failure is not in the journal" grep -q '^<3>.*KORVELIN.dat: cannot be written' "$dir/journal"
kill -TERM "$service_pid"
ended_with 2 "$service_pid"
! grep -q korvelind: "$dir/journal" || fail "the journal's lines name the program: $(cat "$dir/journal")"
problems="<4>[METRICS] TextFile \"$dir/KORVELIN.csv\" leads to KORVELIN.csv, a file of Korvelin's own; no metrics are written
<3>$dir/KORVELIN.dat: cannot be written"
[[ $(grep -v '^<6>' "$dir/journal") == "$problems" ]] || fail "the journal's problems differ: $(cat "$dir/journal")"
grep -qx '<6>settings: .*; METRICS off; ALARM off' "$dir/journal" || fail "no settings line in the journal: $(cat "$dir/journal")"

passed
