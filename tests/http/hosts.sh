#!/usr/bin/env bash
# korvelind answers only requests meant for it, as a page elsewhere whose name was pointed at this
# machine (DNS rebinding) would send them:
# - Host evil.example gets 421 on every path and method, in curl and in a real chromium that
#   resolves evil.example to 127.0.0.1; loopback names, the machine's name and [HTTP] Hosts are
#   answered, a request without Host (HTTP/1.0) too, and the page works under a name of Hosts;
# - a path with an encoded NUL is a 400, not the path before it;
# - /favicon.ico is the program's icon;
# - every answer, refusals too, says it may not be framed nor sniffed.
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

port=$(free_port)
run=$work/run
http_ini "$run" "$port" 'Hosts=thermo.example, other.example'
start_service "$run" "$e2e_root/tests/util/steady.scenario"
wait_until "korvelind served no reading on port $port" sensor_served "$port"

status() { curl -s -o /dev/null --max-time 5 -w '%{http_code}' "$@" || true; }
for path in /metrics /api/reading /api/history / /app.js /app.css /favicon.ico /nothing; do
  for host in evil.example "evil.example:$port" "localhost.evil.example:$port" "127.0.0.1:$((port + 1))"; do
    code=$(status -H "Host: $host" "http://127.0.0.1:$port$path")
    [[ $code == 421 ]] || fail "GET $path for Host $host answered $code instead of 421"
  done
done
code=$(status -X POST -H 'Host: evil.example' "http://127.0.0.1:$port/metrics")
[[ $code == 421 ]] || fail "POST for Host evil.example answered $code instead of 421"
for host in "127.0.0.1:$port" "localhost:$port" "LOCALHOST" "[::1]:$port" "$(hostname):$port" \
  "thermo.example:$port" "Other.Example"; do
  code=$(status -H "Host: $host" "http://127.0.0.1:$port/metrics")
  [[ $code == 200 ]] || fail "Host $host answered $code instead of 200"
done
code=$(status -0 -H 'Host:' "http://127.0.0.1:$port/metrics")
[[ $code == 200 ]] || fail "HTTP/1.0 without Host answered $code instead of 200"

while read -r path expected; do
  code=$(status --path-as-is "http://127.0.0.1:$port$path")
  [[ $code == "$expected" ]] || fail "GET $path answered $code instead of $expected"
done <<'CASES'
/metrics%00 400
/api/reading%00.json 400
/%00 400
/metrics%2F 404
/%6detrics 200
CASES

icon=$(dirname "$0")/../../packaging/icons/hicolor/32x32/apps/io.github.korvelin.Korvelin.png
[[ $(curl -s -o /dev/null -w '%{http_code} %{content_type}' "http://127.0.0.1:$port/favicon.ico") == '200 image/png' ]] ||
  fail "/favicon.ico is not served as a PNG"
get "$port" /favicon.ico | cmp -s - "$icon" || fail "/favicon.ico is not the program's icon"

while read -r expected request; do
  # shellcheck disable=SC2086 # the request's curl options, split on purpose
  headers=$(curl -s --path-as-is -D - -o /dev/null $request | tr -d '\r')
  [[ $headers == "HTTP/1.1 $expected "* ]] || fail "$request answered"$'\n'"$headers"
  for header in 'X-Frame-Options: DENY' 'X-Content-Type-Options: nosniff'; do
    grep -qix "$header" <<< "$headers" || fail "$request answered $expected without $header:"$'\n'"$headers"
  done
  grep -qi "^content-security-policy: .*; frame-ancestors 'none'$" <<< "$headers" ||
    fail "$request answered $expected without frame-ancestors 'none':"$'\n'"$headers"
done <<CASES
200 http://127.0.0.1:$port/
200 http://127.0.0.1:$port/metrics
404 http://127.0.0.1:$port/nothing
405 -X POST http://127.0.0.1:$port/metrics
421 -H Host:evil.example http://127.0.0.1:$port/api/reading
400 http://127.0.0.1:$port/metrics%00
CASES

# chromium finds both names at 127.0.0.1, as it would after a rebinding: a script of the page from
# evil.example reads nothing, while the page under a name of Hosts shows the reading.
start_browser --host-resolver-rules='MAP evil.example 127.0.0.1, MAP thermo.example 127.0.0.1'
fetched=$(/usr/bin/python3 "$(dirname "$0")/page-fetch.py" "$devtools_port" "http://evil.example:$port/" \
  /api/reading) || fail "the browser could not be driven"
[[ $fetched == '421 not a host this server answers for' ]] || fail "a page from evil.example read: $fetched"
/usr/bin/python3 "$(dirname "$0")/page-captions.py" "$devtools_port" "http://thermo.example:$port/" 30 '23.50°C' \
  > "$work/captions" || fail "the browser could not be driven"
grep -qx '23.50°C|same page' "$work/captions" || fail "the page under thermo.example showed: $(cat "$work/captions")"

told=$(grep -v ': settings: ' "$run/service.log" | grep HTTP) && fail "the server told something: $told"
running "$service_pid" || fail "korvelind ended"
passed
