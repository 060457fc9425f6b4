#!/usr/bin/env bash
# korvelind's server keeps connections alive:
# - the two URLs of one curl command go over one connection;
# - requests pipelined on one connection are answered each, in order, HEAD without a body;
# - a request that comes with a body is answered with 405 at once, and only then is its connection closed.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
http_ini "$work/run" "$port"
cat > "$work/steady.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Thermometer" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
SCENARIO
start_service "$work/run" "$work/steady.scenario"
wait_until "korvelind did not answer on port $port" answers "$port" /metrics

connects=$(curl -sS --fail --max-time 5 -o /dev/null -o /dev/null -w '%{num_connects}\n' \
  "http://127.0.0.1:$port/metrics" "http://127.0.0.1:$port/api/reading" | awk '{n += $1} END {print n}')
[[ $connects == 1 ]] || fail "two requests of one curl took $connects connections"

metrics_type='text/plain; version=0.0.4; charset=utf-8'
answers=$(/usr/bin/python3 "$(dirname "$0")/pipelined.py" "$port" 'GET /metrics' 'GET /api/reading' 'HEAD /metrics' \
  'GET /nothing' 'DELETE /api/reading' 'GET /api/history')
expected="200 $metrics_type [1-9][0-9]*
200 application/json [1-9][0-9]*
200 $metrics_type 0
404 text/plain; charset=utf-8 10
405 text/plain; charset=utf-8 18
200 application/json [1-9][0-9]*"
# shellcheck disable=SC2053 # the expected answers hold patterns for the bodies' sizes
[[ $answers == $expected ]] || fail "pipelined requests were answered:"$'\n'"$answers"

# A body nobody reads must not keep the connection: the answer says so, and the server closes it.
headers=$(curl -sS -D - -o /dev/null --max-time 5 -X POST -d x "http://127.0.0.1:$port/metrics")
grep -qix $'connection: close\r' <<< "$headers" || fail "a request with a body was kept alive:"$'\n'"$headers"
grep -q '^HTTP/1.1 405' <<< "$headers" || fail "a request with a body was answered:"$'\n'"$headers"

running "$service_pid" || fail "korvelind ended"
passed
