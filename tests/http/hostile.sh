#!/usr/bin/env bash
# korvelind's server among clients that do not behave:
# - 100 half-sent requests held open from 127.0.0.2 leave a scrape from 127.0.0.1 answered;
# - a request larger than the server takes is refused, not answered;
# - a method other than GET and HEAD gets 405 with Allow, another path 404, HEAD no body;
# - a device whose strings hold a backslash and a line feed is told in label values promtool takes;
# - a port already taken is one line on stderr however often it is tried, and the readings go on;
# - the history holds the last SeriesCount readings, and every failed write of KORVELIN.dat is counted;
# - without [HTTP] and [METRICS] no port is opened and no file is written beside the reading files.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port"
# A folder where the reading file should be: every write of it fails, and is counted.
mkdir "$run/KORVELIN.dat"
cat > "$work/hostile.scenario" <<'SCENARIO'
0  plug   sensor vendor="Back\\slash" product="Two\nlines" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
SCENARIO
start_service "$run" "$work/hostile.scenario"
wait_until "korvelind served no reading on port $port" sensor_served "$port"

/usr/bin/python3 "$(dirname "$0")/half-requests.py" 127.0.0.2 "$port" 100 > "$work/held" &
xsession_keep $!
held() { grep -q '^held' "$work/held"; }
wait_until -t 70 "the half-sent requests were not made" held
for _ in 1 2 3; do
  text=$(get "$port" /metrics) || fail "a scrape from 127.0.0.1 was not answered while 127.0.0.2 $(cat "$work/held")"
done
promtool check metrics <<< "$text" || fail "promtool refused the device's strings:"$'\n'"$text"
grep -qF 'korvelin_sensor_info{vendor_id="5824",product_id="1503",vendor="Back\\slash",product="Two\nlines"} 1' <<< "$text" ||
  fail "the device's strings are not escaped:"$'\n'"$text"
[[ $(get "$port" /api/reading | jq -r '.sensor.product') == $'Two\nlines' ]] || fail "/api/reading lost the line feed"

status() { curl -s -o /dev/null --max-time 5 -w '%{http_code}' "$@" || true; }
big=$(head -c 65536 /dev/zero | tr '\0' a)
code=$(status -H "X-Big: $big" "http://127.0.0.1:$port/metrics")
[[ $code == 4* ]] || fail "a request with 64 KiB of headers was answered with $code"
code=$(status "http://127.0.0.1:$port/$big")
[[ $code == 4* ]] || fail "a 64 KiB path was answered with $code"

while read -r method path expected; do
  code=$(status -X "$method" "http://127.0.0.1:$port$path")
  [[ $code == "$expected" ]] || fail "$method $path answered $code instead of $expected"
done <<'CASES'
GET /metrics 200
GET /api/reading 200
GET /api/history 200
GET /app.js 200
GET /app.css 200
GET /nothing 404
GET /metrics/ 404
POST /metrics 405
PUT / 405
DELETE /api/reading 405
CASES
curl -s -D - -o /dev/null -X POST -d x "http://127.0.0.1:$port/metrics" | grep -qix $'allow: GET, HEAD\r' ||
  fail "405 came without Allow: GET, HEAD"
[[ $(curl -s -I "http://127.0.0.1:$port/metrics" -o /dev/null -w '%{http_code} %{size_download}') == '200 0' ]] ||
  fail "HEAD was not answered without a body"

# The port is taken now: a second service (with an instance place of its own) says so once, reads on.
taken=$work/taken
mkdir -m 700 "$work/runtime-taken"
http_ini "$taken" "$port"
(cd "$taken" && RUNTIME_DIRECTORY=$work/runtime-taken exec "$service" --simulate "$work/hostile.scenario" \
  > service.out 2> service.log) &
taken_pid=$!
xsession_keep "$taken_pid"
wait_until "the second service wrote no reading" test -s "$taken/KORVELIN.dat"
wait_until "the taken port was not told" said "$taken" "HTTP 127.0.0.1:$port: cannot listen: Address already in use; retrying"
[[ $(grep -c "HTTP .*: cannot listen" "$taken/service.log") == 1 ]] || fail "the taken port was told more than once: $(cat "$taken/service.log")"

# Without the keys: no port of its own, and only the reading files.
plain=$work/plain
mkdir -m 700 "$work/runtime-plain"
write_ini "$plain" '[TIMERS]' 'AutoHide=0'
(cd "$plain" && RUNTIME_DIRECTORY=$work/runtime-plain exec "$service" --simulate "$work/hostile.scenario" \
  > service.out 2> service.log) &
plain_pid=$!
xsession_keep "$plain_pid"
wait_until "the service without the keys wrote no reading" test -s "$plain/KORVELIN.dat"
! ss -Htlnp | grep -q "pid=$plain_pid," || fail "without [HTTP] a port was opened: $(ss -Htlnp | grep "pid=$plain_pid,")"
[[ $(ls "$plain") == $'KORVELIN.dat\nKORVELIN.ini\nservice.log\nservice.out' ]] || fail "files beside the reading file: $(ls "$plain")"

# The chart's points: the last SeriesCount (5 by default) of the readings, oldest first, the newest
# being the last reading.
many() { (($(metric "$(get "$port" /metrics)" korvelin_readings_total) >= 7)); }
wait_until -t 20 "fewer than 7 readings were served" many
history=$(get "$port" /api/history)
metrics=$(get "$port" /metrics)
jq -e --argjson last "$(metric "$metrics" korvelin_last_reading_timestamp_seconds)" '
  .points | length == 5 and (map(.[0]) | . == sort) and .[-1] == [$last, 23.5]' <<< "$history" > /dev/null ||
  fail "the history is not the last five readings: $history (last reading: $metrics)"
# The first reading after the attach writes no file, as ever: every later one failed.
(($(metric "$metrics" korvelin_file_write_failures_total) == $(metric "$metrics" korvelin_readings_total) - 1)) ||
  fail "not every failed write of KORVELIN.dat was counted:"$'\n'"$metrics"

running "$service_pid" || fail "korvelind ended"
passed
