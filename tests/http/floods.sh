#!/usr/bin/env bash
# korvelind's server under floods of connections that never finish a request, in a network namespace
# of the scenario's own (every 127.x.y.z is a loopback address, and IPv6 addresses of one /64 are
# added to its lo):
# - 8 addresses × 4 requests that trickle a header line every 2 s, opened again whenever dropped;
# - 8 addresses × 4 half-sent requests held silent;
# - 500 addresses × 4 connections that send nothing;
# - 64 IPv6 addresses of the /64 the server listens in × 4 trickling requests, more than it holds.
# Under each a scrape every 0.5 s is answered within 1 s every time, a real Prometheus scraping every
# second never records the target down, and the readings keep their two seconds.
# Root makes the namespace alone; anyone else in a user namespace of their own, which a chroot refuses.
if [[ -z ${KORVELIN_FLOODS_NAMESPACE:-} ]]; then
  if ((EUID == 0)); then
    exec env KORVELIN_FLOODS_NAMESPACE=1 unshare -n bash "$0" "$@"
  fi
  exec env KORVELIN_FLOODS_NAMESPACE=1 unshare -rn bash "$0" "$@"
fi
# shellcheck source=tests/http/lib.sh
source "$(dirname "$0")/lib.sh"
service_begin

ip link set lo up
ip -6 addr add fd00::1/64 dev lo nodad
for n in {1..64}; do ip -6 addr add "fd00::1:$n/64" dev lo nodad; done

cat > "$work/steady.scenario" <<'SCENARIO'
0  plug   sensor vendor="Korvelin" product="Thermometer" vid=5824 pid=1503
0  report sensor 00 00 17 08 55 aa 00 00 00    # 23.50
SCENARIO
port=23500
http_ini "$work/run" "$port"
start_service "$work/run" "$work/steady.scenario"
mkdir -m 700 "$work/runtime6"
write_ini "$work/run6" '[TIMERS]' 'AutoHide=0' '[HTTP]' "Listen=[fd00::1]:$port"
(cd "$work/run6" && RUNTIME_DIRECTORY=$work/runtime6 exec "$service" --simulate "$work/steady.scenario" \
  > service.out 2> service.log) &
service6_pid=$!
xsession_keep "$service6_pid"

# scrape URL: the metrics within 1 s, or nothing and a failure.
scrape() { curl -sS --fail --max-time 1 -g "$1" 2> /dev/null; }
up() { scrape "$1" > /dev/null; }
wait_until "korvelind did not answer on 127.0.0.1" up "http://127.0.0.1:$port/metrics"
wait_until "korvelind did not answer on fd00::1" up "http://[fd00::1]:$port/metrics"

start_prometheus "$port"
scraped_up() { [[ $(prometheus_query 'up{job="korvelin"}' | jq -r '.data.result[0].value[1] // empty') == 1 ]]; }
wait_until -t 30 "Prometheus did not scrape korvelind" scraped_up

# flood NAME URL HALF-REQUESTS-OPTION...: the flood held while 20 scrapes are made, 0.5 s apart.
flood() {
  local name=$1 url=$2 readings failed=0 start
  shift 2
  /usr/bin/python3 "$(dirname "$0")/half-requests.py" "$@" > "$work/held" &
  local flooder=$!
  xsession_keep "$flooder"
  held() { grep -q '^held' "$work/held"; }
  wait_until -t 120 "the flood of $name was not made" held
  readings=$(metric "$(scrape "$url")" korvelin_readings_total)
  start=$SECONDS
  for _ in {1..20}; do
    scrape "$url" > /dev/null || failed=$((failed + 1))
    sleep 0.5
  done
  ((failed == 0)) || fail "$failed of 20 scrapes were not answered within 1 s under $name ($(cat "$work/held"))"
  local now
  now=$(metric "$(scrape "$url")" korvelin_readings_total)
  ((now - readings >= (SECONDS - start) / 2 - 1)) ||
    fail "under $name only $((now - readings)) readings came in $((SECONDS - start)) s"
  running "$flooder" || fail "the flood of $name ended before the scrapes did"
  kill "$flooder"
  wait "$flooder" 2> /dev/null || true
}

# addresses PREFIX COUNT: COUNT addresses of 127.PREFIX.0.0/16, comma-separated.
addresses() {
  local n
  for ((n = 1; n <= $2; n++)); do echo "127.$1.$((n / 250)).$((n % 250 + 1))"; done | paste -sd,
}
metrics=http://127.0.0.1:$port/metrics
flood "8 × 4 trickling requests" "$metrics" --trickle 2 "$(addresses 1 8)" "$port" 4
flood "8 × 4 silent half-requests" "$metrics" "$(addresses 2 8)" "$port" 4
flood "500 × 4 idle connections" "$metrics" --idle --trickle 1 "$(addresses 3 500)" "$port" 4
flood "trickling requests from 64 IPv6 addresses of fd00::/64" "http://[fd00::1]:$port/metrics" --to fd00::1 \
  --trickle 2 "$(echo fd00::1:{1..64} | tr ' ' ,)" "$port" 4

downs=$(prometheus_query 'up{job="korvelin"}[10m]' | jq '[.data.result[0].values[] | select(.[1] != "1")] | length')
[[ $downs == 0 ]] || fail "Prometheus recorded the target down in $downs of its scrapes during the floods"
{ running "$service_pid" && running "$service6_pid"; } || fail "korvelind ended"
passed
